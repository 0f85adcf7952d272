/*
 * Keeps the fixed table of PMS test items and maps codes and save-dialog file-type entries to
 * items. PmsItems builds the table once as a function-local static, so the pointers returned by
 * FindPmsItem and PmsItemOfFileType stay valid for the life of the program. The file-type list has
 * two entries per item, in table order, so halving an entry index gives back its item.
 */
#include "PmsReport.h"

namespace {

// Items 1110 and 482 share this text and differ only in sheet code and family.
constexpr const char* kSf6Mechanical = "断路器机械动作特性（分合闸时间和同期性测量(SF6断路器)、分合闸速度测量（SF6断路器））";

}  // namespace

const std::vector<PmsItem>& PmsItems()
{
    static const std::vector<PmsItem> items = {
        {1110, "1110SF6断路器机械动作特性试验", kSf6Mechanical, "jy_SF6Dlq11", PmsFamily::Sf6Mechanical},
        {472, "472真空断路器速度特性", "断路器的速度特性（真空断路器）", "jy_ZkDlq5", PmsFamily::Velocity},
        {473, "473真空断路器时间参数", "断路器的时间参数（真空断路器）", "jy_ZkDlq6", PmsFamily::Time},
        {474, "474真空断路器动作电压", "分、合闸电磁铁动作电压（真空断路器）", "jy_ZkDlq7", PmsFamily::Voltage},
        {482, "482SF6断路器机械动作特性", kSf6Mechanical, "jy_SF6Dlq6", PmsFamily::ContactVelocity},
        {484, "484SF6断路器机械动作电压", "断路器分、合闸电磁铁动作电压（分、合闸电磁铁动作电压（SF6断路器））", "jy_SF6Dlq8",
         PmsFamily::Sf6Voltage},
        {492, "492多油断路器速度特性", "断路器的速度特性（多油断路器）", "jy_DyDlq6", PmsFamily::Velocity},
        {493, "493多油断路器时间参数", "断路器的时间参数（多油断路器）", "jy_DyDlq7", PmsFamily::Time},
        {494, "494多油断路器动作电压", "分、合闸电磁铁动作电压（多油断路器）", "jy_DyDlq8", PmsFamily::Voltage},
        {504, "504少油断路器速度特性", "断路器的速度特性（少油断路器）", "jy_SyDlq8", PmsFamily::Velocity},
        {505, "505少油断路器时间参数", "断路器的时间参数（少油断路器）", "jy_SyDlq9", PmsFamily::Time},
        {506, "506少油断路器动作电压", "分、合闸电磁铁动作电压（少油断路器）", "jy_SyDlq10", PmsFamily::Voltage},
        {5501, "5501GIS断路器动作电压", "断路器分、合闸电磁铁动作电压（GIS）", "jy_GIS1", PmsFamily::GisVoltage},
        {5502, "5502GIS断路器速度特性", "断路器速度特性（GIS）", "jy_GIS2", PmsFamily::ContactVelocity},
    };
    return items;
}

const PmsItem* FindPmsItem(int code)
{
    for (const PmsItem& item : PmsItems())
        if (item.code == code)
            return &item;
    return nullptr;
}

std::vector<std::string> PmsFileTypes()
{
    std::vector<std::string> types;
    for (const PmsItem& item : PmsItems()) {
        types.push_back(std::string(item.fileType) + "(添加)(*.xls)");
        types.push_back(std::string(item.fileType) + "(覆盖)(*.xls)");
    }
    return types;
}

const PmsItem* PmsItemOfFileType(int index)
{
    const auto& items = PmsItems();
    // Entries run add, then overwrite, for each item. Index 5 is therefore the overwrite entry of
    // the third item (473), since 5 / 2 = 2.
    if (index < 0 || index >= static_cast<int>(items.size()) * 2)
        return nullptr;
    return &items[static_cast<std::size_t>(index / 2)];
}
