/*
 * Writes the Word report through a WordServer. RunWordExport copies the template over the target,
 * starts the server and opens the copy. FillWordTable then fills table 1, the chart picture goes
 * in at the found marker, and AppendWordVerdict adds the verdict when there is one. Every text is
 * chosen in Chinese or English by content.chinese.
 */
#include "WordReport.h"

#include <filesystem>
#include <system_error>

#include "UDataCenter.h"

namespace fs = std::filesystem;

namespace {

const char* pick(bool chinese, const char* zh, const char* en) { return chinese ? zh : en; }

}  // namespace

void FillWordTable(WordServer& word, const ReportContent& c)
{
    // The first five header texts go to column 2 and the next five to column 4, each in rows 1..5.
    for (int i = 0; i < 5; ++i)
        word.SetCellText(1, 1 + i, 2, c.header[i]);
    for (int i = 0; i < 5; ++i)
        word.SetCellText(1, 1 + i, 4, c.header[5 + i]);
    const ResultGrid& t = c.table;
    for (int r = 0; r < t.rowCount; ++r)
        for (int col = 0; col < t.colCount; ++col)
            word.SetCellText(1, 6 + r, 1 + col, t.cell(r, col));
}

void AppendWordVerdict(WordServer& word, const report::VerdictTexts& v, bool zh)
{
    word.AppendParagraph(v.heading, true, true);
    // The separator is a full-width colon in Chinese and ": " in English. The table's first row
    // holds the column headings.
    for (const auto& [label, text] : v.facts)
        word.AppendParagraph(label + pick(zh, "：", ": ") + text, false, false);
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(v.columns.begin(), v.columns.end());
    for (const report::VerdictRow& r : v.rows)
        rows.emplace_back(r.cells.begin(), r.cells.end());
    word.AppendTable(rows);
}

ExportOutcome RunWordExport(OfficeEngine& engine, ExportUi& ui, const ReportContent& content,
                            const std::string& picturePath, const std::string& templatePath,
                            const std::string& target)
{
    const bool zh = content.chinese;
    // Returns before the progress dialog opens, so no CloseProgress is needed here.
    if (templatePath.empty()) {
        ui.Warn(pick(zh, kTemplateMissingZh, kTemplateMissingEn));
        return ExportOutcome::Failed;
    }
    ui.OpenProgress(pick(zh, "正在为报表转换作准备，请稍候...", "Is to convert to prepare for the report, please wait ..."), 4,
                    3);
    std::error_code ec;
    // The template overwrites any existing target. A failed copy leaves no server to quit.
    fs::copy_file(templatePath, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ui.Warn(pick(zh, kWordCopyFailedZh, kWordCopyFailedEn));
        ui.CloseProgress();
        return ExportOutcome::Failed;
    }
    std::unique_ptr<WordServer> word = engine.StartWord();
    // A failure while hiding or captioning the new server discards it, and that case is treated
    // the same as a failed start (NoServer).
    if (word) {
        try {
            word->SetVisible(false);
            word->SetCaption("jjj");
        } catch (const OfficeError&) {
            word.reset();
        }
    }
    if (!word) {
        ui.Warn(pick(zh, kWordStartFailedZh, kWordStartFailedEn));
        ui.CloseProgress();
        return ExportOutcome::NoServer;
    }

    auto quit = [&] {
        try {
            word->Quit();
        } catch (const OfficeError& e) {
            ui.Warn(e.what());
        }
    };
    // Quits the server, then deletes the target, ignoring a removal error through ec, and closes
    // progress.
    auto cancelled = [&] {
        quit();
        fs::remove(target, ec);
        ui.CloseProgress();
        return ExportOutcome::Cancelled;
    };

    if (!ui.Step(1, 1))
        return cancelled();
    try {
        ui.SetTip(pick(zh, "正在模板制作过程中...", "copy template,please wait..."));
        if (!ui.Step(2, 2))
            return cancelled();
        word->OpenDocument(target);
        word->SetProofing(false, false);
        ui.SetTip(pick(zh, "正在加载数据过程中...", "Loading data..."));
        if (!ui.Step(3, 3))
            return cancelled();
        FillWordTable(*word, content);
        // Without the marker the picture goes to the selection: the start of the document.
        word->FindWord("pic");
        word->InsertPicture(picturePath, kWordPictureWidth, kWordPictureHeight);
        if (content.verdict)
            AppendWordVerdict(*word, *content.verdict, zh);
        word->Save();
        word->Save();
    } catch (const OfficeError& e) {
        ui.Detail(e.what());
        ui.Warn(pick(zh, kWordMismatchZh, kWordMismatchEn));
        quit();
        ui.CloseProgress();
        return ExportOutcome::Failed;
    }
    quit();
    return ExportOutcome::Done;
}
