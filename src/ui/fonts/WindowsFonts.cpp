/*
 * Maps Windows Chinese font family names to lists of Debian families and hands them to Qt's font
 * substitution table. WindowsFontNames builds the list once. RegisterWindowsFontNames walks it on
 * its first call only, converting each entry's UTF-8 names to QString.
 */
#include "WindowsFonts.h"

#include <QFont>
#include <QStringList>

// Returns a reference to a function-local static. It is built on the first call, so callers may
// keep the reference for the rest of the program.
const std::vector<WindowsFontName>& WindowsFontNames()
{
    // fonts-arphic-ukai gives the Kai (regular script) face; Noto CJK stands in when it is missing.
    static const std::vector<WindowsFontName> names = {
        {"楷体_GB2312", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
        {"楷体", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
        {"KaiTi", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
        {"KaiTi_GB2312", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
        {"隶书", {"AR PL UKai CN", "Noto Serif CJK SC"}},
        {"LiSu", {"AR PL UKai CN", "Noto Serif CJK SC"}},
        {"宋体", {"AR PL UMing CN", "Noto Serif CJK SC"}},
        {"SimSun", {"AR PL UMing CN", "Noto Serif CJK SC"}},
        {"黑体", {"Noto Sans CJK SC"}},
        {"SimHei", {"Noto Sans CJK SC"}},
    };
    return names;
}

void RegisterWindowsFontNames()
{
    static bool done = false;
    if (done)
        return;
    // The flag is set before the loop, so a second call returns before inserting any substitution
    // twice.
    done = true;
    for (const WindowsFontName& n : WindowsFontNames()) {
        QStringList faces;
        for (const char* f : n.debianFamilies)
            faces << QString::fromUtf8(f);
        // Qt adds these names to any already listed for the family, keeping their order as the
        // preference order.
        QFont::insertSubstitutions(QString::fromUtf8(n.windowsFamily), faces);
    }
}
