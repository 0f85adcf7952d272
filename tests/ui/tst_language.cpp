// The language files and TranslateForm over every window of the program, the language
// menu, and the access lock: the unlock dialog, the password dialog and the store behind it.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include "LangFile.h"
#include "ModalHelper.h"
#include "ULanguage.h"
#include "WindowCatalogue.h"

#include "ReportLayout.h"

namespace fs = std::filesystem;

namespace {

// Returns true at the first matching character, so an English caption with one full-width colon
// counts as Chinese. An empty string gives false.
bool hasChinese(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Han characters, CJK punctuation and full-width forms.
        if (c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// The shipped files, as the build tree holds them.
std::string shippedFile(bool chinese)
{
    // Built from executableDir(), not programDir(); filesAreFoundBesideTheProgram relies on the
    // two folders differing.
    return executableDir() + (chinese ? "Lang/Chinese.lang" : "Lang/English.lang");
}

// title and byKey are for looking up; all keeps every slot in order, duplicate keys included, and
// chineseFileKeepsTheDesignedTexts compares it index by index between two builds of one window.
struct Texts {
    QString title;
    std::map<QString, QString> byKey;  // key -> text (first component with that key)
    std::vector<std::pair<QString, QString>> all;
};

Texts textsOf(QWidget* w)
{
    Texts t;
    t.title = w->windowTitle();
    for (const TranslationSlot& s : TranslationSlots(w)) {
        // The slot's current text is read at this moment, so the result reflects whatever language
        // file the window was built under.
        t.all.emplace_back(s.key, s.text());
        t.byKey.emplace(s.key, s.text());
    }
    return t;
}

// What else an operator reads: hints, status-bar hints, page captions, list entries, field
// contents and grid headings (which no language file reaches; the code sets them).
std::vector<std::pair<QString, QString>> otherTexts(QWidget* form)
{
    // Each entry pairs the object's name and a kind word, such as "hint", "page" or "cell 2,3",
    // with the text. Empty texts are kept; hasChinese simply finds nothing in them.
    std::vector<std::pair<QString, QString>> out;
    // Unnamed objects fall back to their class name, so reports still say where a text sits.
    auto name = [](const QObject* o) {
        return o->objectName().isEmpty() ? QString(o->metaObject()->className()) : o->objectName();
    };
    QList<QObject*> all = form->findChildren<QObject*>();
    // The form itself is checked too, so its own hint counts.
    all.prepend(form);
    for (QObject* o : all) {
        // QAction is not a widget, so its hints are read here and the widget checks below are
        // skipped.
        if (auto* a = qobject_cast<QAction*>(o)) {
            out.emplace_back(name(a) + " hint", a->toolTip());
            out.emplace_back(name(a) + " status", a->statusTip());
            continue;
        }
        auto* w = qobject_cast<QWidget*>(o);
        // Layouts, timers and other non-widgets are skipped, and so are Qt's internal children
        // named qt_..., whose texts are Qt's own.
        if (!w || w->objectName().startsWith("qt_"))
            continue;
        out.emplace_back(name(w) + " hint", w->toolTip());
        out.emplace_back(name(w) + " status", w->statusTip());
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out.emplace_back(name(w) + " page", tabs->tabText(i));
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                out.emplace_back(name(w) + " item", combo->itemText(i));
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            out.emplace_back(name(w) + " text", edit->text());
            out.emplace_back(name(w) + " placeholder", edit->placeholderText());
        }
        // Empty cells have no item and are skipped.
        if (auto* table = qobject_cast<QTableWidget*>(w))
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem* it = table->item(r, c))
                        out.emplace_back(QString("%1 cell %2,%3").arg(name(w)).arg(r).arg(c), it->text());
    }
    return out;
}

// Sets the folder the language files come from for the windows made in `f`.
template <typename F>
void withLangDir(const QString& dir, F f)
{
    // A null dir unsets the variable, so the program's default lookup applies. Any other string,
    // even an empty one, sets it.
    const QByteArray old = qgetenv("VUD_LANG_DIR");
    if (dir.isNull())
        qunsetenv("VUD_LANG_DIR");
    else
        qputenv("VUD_LANG_DIR", dir.toUtf8());
    // Windows read the folder while they are built, so they must be made inside f for the setting
    // to reach them.
    f();
    // The earlier value is put back afterwards; one that was set but empty comes back as unset.
    if (old.isEmpty())
        qunsetenv("VUD_LANG_DIR");
    else
        qputenv("VUD_LANG_DIR", old);
}

}  // namespace

// QtTest runs the private slots in the order declared, runs init before each, and feeds each
// *_data slot's rows to the slot of the same name.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void filesAreFoundBesideTheProgram();
    void everyWindowHasItsKeys();
    void chineseFileKeepsTheDesignedTexts();
    void englishWindowsShowNoChinese();
    void settingsDialogTexts_data();
    void settingsDialogTexts();
    void qtWordsFollowTheLanguage();
    void missingKeyKeepsTextAndEmptyValueBlanks();
    void withoutLangFilesEnglishKeepsDesignedCaptions();
    void toolButtonHintSurvivesActionChanges();
    void languageMenuSavesAndAsksForRestart_data();
    void languageMenuSavesAndAsksForRestart();
    void unlock_data();
    void unlock();
    void systemEntryBehindTheLock();
    void passwordDialog_data();
    void passwordDialog();
    void passwordModesAndLayout();
    void passwordChangeReachesTheStoreAtOnce();

private:
    std::unique_ptr<QWidget> make(const WindowMaker& maker, bool chinese);
    // m_dir serves as the program's home and settings folder. m_noLang stays empty, so pointing
    // the language folder at it means no language file is found.
    QTemporaryDir m_dir;
    QTemporaryDir m_noLang;
    std::string m_ini;
    // Every link made is kept until the test object goes. The vector holds pointers, so when it
    // grows only the unique_ptrs move; the links stay where the windows point.
    std::vector<std::unique_ptr<DeviceLink>> m_links;
    MeasurementModel m_model;
};

void TestLanguage::initTestCase()
{
    // Keeps Qt's standard dialogs as Qt widgets rather than platform ones during the run.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Home, configuration and instrument socket all point into the temporary folder, so the socket
    // path has no instrument behind it and nothing outside the folder is written.
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
    // Starts from the default lookup; withLangDir then restores this unset state after each
    // change.
    qunsetenv("VUD_LANG_DIR");
    m_ini = programDir() + "Vud.ini";
}

// Removing the ini and the password store before each test gives every test the default language
// and password. With no store, LoadPassword and the main window give 7351.
void TestLanguage::init()
{
    fs::remove(m_ini);
    fs::remove(passwordStorePath());
}

std::unique_ptr<QWidget> TestLanguage::make(const WindowMaker& maker, bool chinese)
{
    // The model is reset for every window, and settings come from an ini that does not exist, so
    // only defaults apply.
    m_model = MeasurementModel{};
    LoadSettings(m_model, m_dir.path().toStdString() + "/none.ini");
    m_model.gbChinese = chinese;
    m_model.strMsgCaption = chinese ? kCaptionZh : kCaptionEn;
    // A held password puts the password dialog in mode 1.
    m_model.strPassword = "7351";
    // Each window gets a new slot, so making one window never destroys another window's link.
    m_links.emplace_back();
    return maker.make(m_model, m_links.back());
}

void TestLanguage::filesAreFoundBesideTheProgram()
{
    // The program folder (VUD_HOME here) has no Lang: the executable's own folder serves.
    QCOMPARE(QString::fromStdString(langFilePath(true)), QString::fromStdString(shippedFile(true)));
    QCOMPARE(QString::fromStdString(langFilePath(false)), QString::fromStdString(shippedFile(false)));
    // A Lang folder in the program folder comes first.
    fs::create_directories(programDir() + "Lang");
    // Only the file's presence matters to the path lookup; the single line just makes it a valid
    // language file.
    std::ofstream(programDir() + "Lang/English.lang") << "[Translations]\r\nMMFile.Caption=&Mine\r\n";
    QCOMPARE(QString::fromStdString(langFilePath(false)), QString::fromStdString(programDir() + "Lang/English.lang"));
    QCOMPARE(QString::fromStdString(langFilePath(true)), QString::fromStdString(shippedFile(true)));
    fs::remove_all(programDir() + "Lang");
}

// Every caption or hint that shows Chinese as designed has a key in both files, and no
// English value has a Chinese character.
void TestLanguage::everyWindowHasItsKeys()
{
    LangFile zh, en;
    QVERIFY(zh.load(shippedFile(true)));
    QVERIFY(en.load(shippedFile(false)));
    QStringList missing;
    int checked = 0;
    for (const WindowMaker& maker : AllWindows(m_ini)) {
        if (!maker.translated)
            continue;
        // With no language files, the windows show their designed texts. Any designed text
        // containing Chinese needs a key in both files.
        withLangDir(m_noLang.path(), [&] {
            auto w = make(maker, true);
            for (const auto& [key, text] : textsOf(w.get()).all) {
                // Labels the code fills in the current language (the limits verdict).
                if (!hasChinese(text) || key == "lblVerdict.Caption")
                    continue;
                ++checked;
                const std::string k = key.toStdString();
                // text() returns an empty optional for an absent key; an empty value still counts
                // as present.
                if (!zh.text(k) || !en.text(k))
                    missing << QString("%1: %2=%3").arg(maker.name, key, text);
            }
        });
    }
    // The printed report's fixed labels.
    for (const report::FixedLabel& l : {report::kQRLP1, report::kQRLP2, report::kQRLP3, report::kQRLTip}) {
        const std::string key = std::string(l.name) + ".Caption";
        if (zh.text(key) != std::optional<std::string>(l.caption) || !en.text(key))
            missing << QString("report: %1=%2").arg(QString::fromStdString(key), QString::fromUtf8(l.caption));
    }
    QVERIFY2(missing.isEmpty(), qPrintable("\n" + missing.join('\n')));
    // Guards against passing with nothing compared, for example if TranslationSlots returned no
    // slots or the windows had no Chinese texts.
    QVERIFY(checked > 150);

    // A second check reads the English file line by line as raw text, so keys, sections and
    // comments are scanned too.
    std::ifstream in(shippedFile(false));
    std::string line;
    QStringList chineseValues;
    while (std::getline(in, line))
        if (hasChinese(QString::fromUtf8(line)))
            chineseValues << QString::fromUtf8(line);
    QVERIFY2(chineseValues.isEmpty(), qPrintable(chineseValues.join('\n')));
}

// A name shared by two windows shares its key: the Chinese file must give every window
// back its designed text.
void TestLanguage::chineseFileKeepsTheDesignedTexts()
{
    QStringList differ;
    for (const WindowMaker& maker : AllWindows(m_ini)) {
        Texts designed, translated;
        // The first build uses no language file and the second uses the default lookup, which
        // finds the shipped Chinese file; both have Chinese selected.
        withLangDir(m_noLang.path(), [&] { designed = textsOf(make(maker, true).get()); });
        withLangDir(QString(), [&] { translated = textsOf(make(maker, true).get()); });
        // QCOMPARE leaves the test on a mismatch, so the loop below never indexes past the shorter
        // list.
        QCOMPARE(translated.all.size(), designed.all.size());
        // Pairs are compared in order, so a key shared by two windows with different designed
        // texts shows up in whichever window the file's value does not match.
        for (std::size_t i = 0; i < designed.all.size(); ++i)
            if (designed.all[i] != translated.all[i])
                differ << QString("%1: %2 designed \"%3\", file \"%4\"")
                              .arg(maker.name, designed.all[i].first, designed.all[i].second, translated.all[i].second);
    }
    QVERIFY2(differ.isEmpty(), qPrintable("\n" + differ.join('\n')));
}

void TestLanguage::englishWindowsShowNoChinese()
{
    QStringList chinese;
    for (const WindowMaker& maker : AllWindows(m_ini)) {
        if (!maker.translated)
            continue;
        // The default lookup finds the shipped English file, so the title, every slot and every
        // other visible text must be free of Chinese.
        withLangDir(QString(), [&] {
            auto w = make(maker, false);
            const Texts t = textsOf(w.get());
            if (hasChinese(t.title))
                chinese << maker.name + ": title " + t.title;
            for (const auto& [key, text] : t.all)
                if (hasChinese(text))
                    chinese << QString("%1: %2=%3").arg(maker.name, key, text);
            for (const auto& [where, text] : otherTexts(w.get()))
                if (hasChinese(text))
                    chinese << QString("%1: %2 \"%3\"").arg(maker.name, where, text);
        });
    }
    QVERIFY2(chinese.isEmpty(), qPrintable("\n" + chinese.join('\n')));
}

void TestLanguage::settingsDialogTexts_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("pages");
    // Each row lists the tab captions in order, the texts the code sets and the GBResSetup group
    // title; all must match exactly, spacing included.
    QTest::addColumn<QStringList>("fromCode");  // OK, fixed velocity 9, editable 5, criterion 1
    QTest::addColumn<QString>("sensorGroup");
    QTest::newRow("Chinese") << true
                             << QStringList{"用户信息", "测量模式", "测速选型", "电源操控", "合分操作", "动作电压",
                                            "同步触发", "参数显示"}
                             << QStringList{"确定", "分合全程",
                                            "分－行程                 ％，行程                 ％－合", "辅助开关切换"}
                             << "传感器";
    QTest::newRow("English") << false
                             << QStringList{"Title", "Test Mode", "Velocity", "Power", "Sequence", "Min.trip",
                                            "Trigger", "Results"}
                             << QStringList{"OK", "O  or C(100% travel)",
                                            "O to travel                 %,travel               % to C", "coil current"}
                             << "Travel Sensor";
}

// The settings dialog's texts that the code sets by language (page captions, list items, its
// OK button, whose name the voltage calibration's "Calibrate" shares) win over the file; the
// rest comes from the file; every edit box lies on its caption's blank, inside its caption.
void TestLanguage::settingsDialogTexts()
{
    QFETCH(bool, chinese);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, fromCode);
    QFETCH(QString, sensorGroup);
    MeasurementModel m;
    LoadSettings(m, m_dir.path().toStdString() + "/none.ini");
    m.gbChinese = chinese;
    m.DeviceVariant = 1;
    // Built directly rather than from the catalogue, with default settings and the coil-type
    // controls of variant 1.
    TFrmSetParam dlg(m, nullptr);
    dlg.PreparePage(0);
    // Only the prefix is fixed; what follows the dash is not checked.
    QCOMPARE(dlg.windowTitle().startsWith(chinese ? "测试设置 - " : "Test set - "), true);
    QStringList tabs;
    for (int p = 0; p < dlg.MyPageCtrl->count(); ++p)
        tabs << dlg.MyPageCtrl->tabText(p);
    QCOMPARE(tabs, pages);
    QCOMPARE((QStringList{dlg.BtnOk->text(), dlg.FixedVelocityItems[9]->text(), dlg.EditableVelocityItems[5]->text(),
                          dlg.LowVolTrigItems[1]->text()}),
             fromCode);
    QCOMPARE(dlg.findChild<QGroupBox*>("GBResSetup")->title(), sensorGroup);

    // The dialog is shown so the layout gives real geometry. Each page is made current and events
    // are processed before its edits are measured.
    dlg.show();
    QStringList misplaced;
    for (int page : {2, 4}) {
        dlg.MyPageCtrl->setCurrentIndex(page);
        QApplication::processEvents();
        // Only edits set into a radio button's or label's caption are checked; any edit with
        // another kind of parent is skipped.
        for (QLineEdit* e : dlg.MyPageCtrl->widget(page)->findChildren<QLineEdit*>()) {
            QWidget* host = e->parentWidget();
            if (!qobject_cast<QRadioButton*>(host) && !qobject_cast<QLabel*>(host))
                continue;
            const QRect r = e->geometry();
            // An edit fails if it pokes outside its host, is narrower than 30 pixels, or overlaps
            // another edit set into the same caption.
            bool apart = host->rect().contains(r) && r.width() >= 30;
            for (QLineEdit* other : host->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != e && other->geometry().intersects(r))
                    apart = false;
            if (!apart)
                misplaced << e->objectName();
        }
    }
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(' ')));
}

// Qt's own buttons and dialogs speak Chinese only when the program does.
void TestLanguage::qtWordsFollowTheLanguage()
{
    {
        QTranslator words;
        // For English no Qt translator is installed and the call returns false. The braces destroy
        // the translator before the Chinese half begins.
        QVERIFY(!InstallQtWords(words, false));
        QCOMPARE(QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text(), QString("OK"));
    }
    QTranslator words;
    // Skipped rather than failed when Qt's Chinese catalogue cannot be loaded.
    if (!InstallQtWords(words, true))
        QSKIP("Qt's Chinese catalogue (qt6-translations-l10n) is not installed");
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text(), QString("确定"));
    // Removing the translator takes effect at once: a button made afterwards is English again.
    QCoreApplication::removeTranslator(&words);
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
}

void TestLanguage::missingKeyKeepsTextAndEmptyValueBlanks()
{
    MeasurementModel m;
    m.gbChinese = false;
    // An English dialog whose designed texts stand unchanged until TranslateForm runs.
    m.strPassword = "1";
    TLoginDlg dlg(m);
    const QString designedLocked = dlg.lblLocked->text();
    LangFile lang;
    // Keys outside [Translations] are ignored. An empty value blanks the text, spaces around the
    // key and value are trimmed ("OKBtn.Caption = Go " gives "Go"), and quotes keep the spaces
    // inside them.
    lang.parse("[Other]\r\nlblPassword.Caption=wrong section\r\n"
               "[Translations]\r\nCancelBtn.Caption=\r\nOKBtn.Caption = Go \r\nlblPassword.Caption=\"  Key:\"\r\n");
    TranslateForm(lang, &dlg);
    QCOMPARE(dlg.CancelBtn->text(), QString());  // empty value: blank
    QCOMPARE(dlg.OKBtn->text(), QString("Go"));
    QCOMPARE(dlg.lblPassword->text(), QString("  Key:"));  // quotes keep the spaces
    QCOMPARE(dlg.lblLocked->text(), designedLocked);      // no key: as it was

    // A LangFile whose load failed translates nothing, so the text from the first pass stays.
    LangFile missing;
    QVERIFY(!missing.load(m_dir.path().toStdString() + "/none.lang"));
    TranslateForm(missing, &dlg);
    QCOMPARE(dlg.OKBtn->text(), QString("Go"));
}

// No Lang folder anywhere: the English setting shows the designed captions while every
// message is English.
void TestLanguage::withoutLangFilesEnglishKeepsDesignedCaptions()
{
    // The language folder is empty while the ini selects English: captions stay as designed, but
    // the message caption and the start-up warning come out in English.
    withLangDir(m_noLang.path(), [&] {
        {
            IniFile ini;
            ini.writeBool("Common", "gbChinese", false);
            QVERIFY(ini.save(m_ini));
        }
        MeasurementModel m;
        // The helper collects the start-up warning the window raises when it finds no instrument.
        ModalHelper closer;
        TFrmMain w(m, m_ini);
        QCOMPARE(w.MMFile->title(), QString("文件(&F)"));
        QCOMPARE(w.ActNew->text(), QString("新建"));
        QCOMPARE(QString::fromStdString(m.strMsgCaption), QString("Torvik"));
        QVERIFY(closer.messages.contains("Failed to Communication!"));
        QCOMPARE(w.MMChinese->text(), QString("Chinese"));  // set by code
    });
}

void TestLanguage::toolButtonHintSurvivesActionChanges()
{
    {
        IniFile ini;
        ini.writeBool("Common", "gbChinese", false);
        QVERIFY(ini.save(m_ini));
    }
    MeasurementModel m;
    ModalHelper closer;
    TFrmMain w(m, m_ini);
    auto* save = w.ToolBar1->findChild<QToolButton*>("tbsave");
    auto* open = w.ToolBar1->findChild<QToolButton*>("tbopen");
    QVERIFY(save && open);
    const QString hint = save->toolTip();
    QVERIFY(!hint.isEmpty() && !hasChinese(hint));
    // Toggling the action makes it report a change, and Qt refreshes a tool button from its action
    // when that happens; the translated hint must survive the refresh.
    w.ActSave->setEnabled(true);
    w.ActSave->setEnabled(false);
    QCOMPARE(save->toolTip(), hint);
    QVERIFY(!hasChinese(open->text()));
    QCOMPARE(w.MMFile->title(), QString("&File"));
}

void TestLanguage::languageMenuSavesAndAsksForRestart_data()
{
    QTest::addColumn<bool>("fromChinese");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fileMenu");
    QTest::newRow("to English") << true << "Please restart soft!"
                                << "&File";
    QTest::newRow("to Chinese") << false << "系统设置已改变，请重新启动本软件！"
                                << "文件(&F)";
}

void TestLanguage::languageMenuSavesAndAsksForRestart()
{
    QFETCH(bool, fromChinese);
    QFETCH(QString, message);
    QFETCH(QString, fileMenu);
    {
        IniFile ini;
        ini.writeBool("Common", "gbChinese", fromChinese);
        QVERIFY(ini.save(m_ini));
    }
    {
        MeasurementModel m;
        // The main window is built inside a lambda so the helper that handles the start-up box is
        // gone before the helper for the language message is set up.
        auto w = [&] {
            ModalHelper closer;
            return std::make_unique<TFrmMain>(m, m_ini);
        }();
        w->show();
        ModalHelper helper;
        QString boxCaption;
        // Answers the one box expected after the switch and records its caption.
        helper.then([&](QWidget* box) {
            boxCaption = box->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
        (fromChinese ? w->MMEnglish : w->MMChinese)->trigger();
        QCOMPARE(helper.messages, QStringList{message});
        QCOMPARE(boxCaption, QString(fromChinese ? "Torvik" : "KMzaradadizu"));
        // Translated before the message; the window then closes by itself.
        QCOMPARE(w->MMFile->title(), fileMenu);
        // The window closes later from the event loop, so this waits for it.
        QTRY_VERIFY(!w->isVisible());
    }
    IniFile ini;
    ini.load(m_ini);
    // The default passed is the old language, so a key that was never written makes the comparison
    // fail.
    QCOMPARE(ini.readBool("Common", "gbChinese", fromChinese), !fromChinese);
    // The next start reads in the new language.
    MeasurementModel m;
    ModalHelper closer;
    // A second main window built from the same ini shows that the switch persists across a
    // restart.
    TFrmMain again(m, m_ini);
    QCOMPARE(again.MMFile->title(), fileMenu);
    QCOMPARE(again.ActNew->text(), QString(fromChinese ? "New" : "新建"));
}

void TestLanguage::unlock_data()
{
    QTest::addColumn<QString>("stored");  // strPassword
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("lastMessage");
    const QString wrong = "您输入的密码是错误的！\r\r请重新输入！";
    // Rows list the stored password, entries typed in order, whether the dialog is accepted, how
    // many warning boxes appear and the last box's text. For example, in "two wrong, then right",
    // 1 and an empty entry each bring a box and 7351 is accepted, giving 2 boxes.
    QTest::newRow("empty store: 7351") << "" << QStringList{"7351"} << true << 0 << "";
    QTest::newRow("held password") << "Ab9" << QStringList{"Ab9"} << true << 0 << "";
    QTest::newRow("case counts") << "Ab9" << QStringList{"ab9", "Ab9"} << true << 1 << wrong;
    QTest::newRow("7351 is not a master key") << "Ab9" << QStringList{"7351", "Ab9"} << true << 1 << wrong;
    QTest::newRow("two wrong, then right") << "" << QStringList{"1", "", "7351"} << true << 2 << wrong;
    // A third wrong entry rejects the dialog, and its box has a different message.
    QTest::newRow("third wrong locks") << "" << QStringList{"1", "2", "3"} << false << 3 << "您是非法用户！";
}

void TestLanguage::unlock()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, entries);
    QFETCH(bool, unlocked);
    QFETCH(int, boxes);
    QFETCH(QString, lastMessage);
    MeasurementModel m;
    m.gbChinese = true;
    m.strPassword = stored.toStdString();
    TLoginDlg dlg(m);
    QCOMPARE(dlg.EdtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.windowTitle(), QString("系统解锁"));
    // Answers in turn: the dialog (an entry and OK), then the box that entry brings.
    ModalHelper helper;
    QStringList captions;
    QList<bool> focusedAndEmpty;
    QList<QMessageBox::Icon> icons;
    for (const QString& entry : entries) {
        // Before each entry, the password field must be focused and empty, which shows that the
        // dialog clears it after each wrong try.
        helper.then([&, entry](QWidget*) {
            focusedAndEmpty << (dlg.focusWidget() == dlg.EdtPassword && dlg.EdtPassword->text().isEmpty());
            dlg.EdtPassword->setText(entry);
            dlg.OKBtn->click();
        });
        // When an entry is right, no box comes, so its queued answer for a box is never used.
        helper.then([&](QWidget* box) {
            captions << box->windowTitle();
            if (auto* b = qobject_cast<QMessageBox*>(box))
                icons << b->icon();
            static_cast<QDialog*>(box)->accept();
        });
    }
    // exec runs the dialog's modal loop, and the queued answers drive it from inside.
    const int result = dlg.exec();
    QCOMPARE(result == QDialog::Accepted, unlocked);
    QCOMPARE(helper.messages.size(), boxes);
    if (boxes > 0)
        QCOMPARE(helper.messages.last(), lastMessage);
    QCOMPARE(captions, QStringList(QList<QString>(boxes, "口令验证")));
    QCOMPARE(icons, QList<QMessageBox::Icon>(boxes, QMessageBox::Warning));
    QCOMPARE(focusedAndEmpty, QList<bool>(entries.size(), true));
    // Each wrong entry counts once, so failures equal boxes.
    QCOMPARE(dlg.Failures(), boxes);
}

void TestLanguage::systemEntryBehindTheLock()
{
    MeasurementModel m;
    auto w = [&] {
        ModalHelper closer;
        return std::make_unique<TFrmMain>(m, m_ini);
    }();
    w->show();
    // 3 is the count held before any choice is made; the second half below changes it.
    QCOMPARE(m.gbSystemEntryNum, 3);
    // Wrong three times: the channel-capacity dialog never shows.
    {
        ModalHelper helper;
        for (const char* entry : {"1", "2", "3"}) {
            // Each wrong entry takes two answers: the login dialog, then the warning box it
            // brings.
            helper.then([entry](QWidget* d) {
                auto* login = qobject_cast<TLoginDlg*>(d);
                QVERIFY(login);
                login->EdtPassword->setText(entry);
                login->OKBtn->click();
            });
            helper.then([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
        }
        // By the keyboard shortcut, the only way in.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keySequence(w.get(), QKeySequence(QString(TFrmMain::kSystemEntryShortcut)));
        // Waits until all six queued answers have been used.
        QTRY_COMPARE(helper.pending(), 0);
        // dialogKinds lists the class of every dialog the helper saw, so TFrmSetEntry being absent
        // proves the lock held.
        QVERIFY(!helper.dialogKinds.contains("TFrmSetEntry"));
        QCOMPARE(helper.messages.last(), QString("您是非法用户！"));
    }
    // The right password opens it; OK stores the choice.
    {
        ModalHelper helper;
        helper.then([](QWidget* d) {
            auto* login = qobject_cast<TLoginDlg*>(d);
            QVERIFY(login);
            login->EdtPassword->setText("7351");
            login->OKBtn->click();
        });
        helper.then([](QWidget* d) {
            auto* entry = qobject_cast<TFrmSetEntry*>(d);
            QVERIFY(entry);
            entry->findChildren<QRadioButton*>().at(0)->setChecked(true);  // "3": item index 0
            entry->accept();
        });
        // This time the action is triggered directly, with the login answered correctly.
        w->ActSystemEntry->trigger();
        QCOMPARE(helper.dialogKinds, (QStringList{"TLoginDlg", "TFrmSetEntry"}));
    }
    // After choosing the first radio button and accepting, the model holds 1.
    QCOMPARE(m.gbSystemEntryNum, 1);
}

void TestLanguage::passwordDialog_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("oldEntry");
    QTest::addColumn<QString>("newEntry");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");  // empty: accepted without a message
    QTest::addColumn<QString>("focus");
    // focus names the field that must hold focus after a rejected entry, and after is the model's
    // password once OK has been handled. Rows with an empty held password run in mode 2, where the
    // old entry stays empty.
    QTest::addColumn<QString>("after");
    const QString badOld = "输入有误！\r\r更改系统密码失败！";
    const QString differ = "“新密码”与“密码确定”输入不一致！";
    QTest::newRow("change") << "7351" << "7351" << "k9" << "k9" << "" << "" << "k9";
    QTest::newRow("wrong old, new matching") << "7351" << "7352" << "k9" << "k9" << badOld << "EdtOldPassword"
                                             << "7351";
    QTest::newRow("old is case-sensitive") << "Ab" << "ab" << "k9" << "k9" << badOld << "EdtOldPassword" << "Ab";
    QTest::newRow("new and confirm differ") << "7351" << "7351" << "k9" << "k8" << differ << "EdtNewPassword"
                                            << "7351";
    // An empty new password with a matching confirm is accepted silently and leaves the model's
    // password empty.
    QTest::newRow("empty new clears") << "7351" << "7351" << "" << "" << "" << "" << "";
    QTest::newRow("mode 2 sets") << "" << "" << "s1" << "s1" << "" << "" << "s1";
    QTest::newRow("mode 2 mismatch") << "" << "" << "s1" << "" << differ << "EdtNewPassword" << "";
}

void TestLanguage::passwordDialog()
{
    QFETCH(QString, held);
    QFETCH(QString, oldEntry);
    QFETCH(QString, newEntry);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, after);
    MeasurementModel m;
    m.gbChinese = true;
    m.strMsgCaption = kCaptionZh;
    m.strPassword = held.toStdString();
    TPasswordForm dlg(m);
    ModalHelper helper;
    QString boxCaption;
    // An answer for a box is queued only in rows that expect a message.
    if (!message.isEmpty())
        helper.then([&](QWidget* box) {
            boxCaption = box->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
    dlg.show();
    // The dialog is activated so that focusWidget reports where the dialog put focus after an
    // error.
    QApplication::setActiveWindow(&dlg);
    dlg.EdtOldPassword->setText(oldEntry);
    dlg.EdtNewPassword->setText(newEntry);
    dlg.EdtConfirm->setText(confirm);
    // The click is handled at once; any message box is modal and answered by the helper before
    // click() returns.
    dlg.OKBtn->click();
    QCOMPARE(QString::fromStdString(m.strPassword), after);
    if (message.isEmpty()) {
        QVERIFY(helper.messages.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(helper.messages, QStringList{message});
        QCOMPARE(boxCaption, QString("KMzaradadizu"));
        QVERIFY(dlg.isVisible());  // the dialog stays for a correction
        QVERIFY(dlg.focusWidget());
        QCOMPARE(dlg.focusWidget()->objectName(), focus);
        // Cancelling after an error leaves the held password as it was.
        dlg.CancelBtn->click();
        QCOMPARE(QString::fromStdString(m.strPassword), held);
    }
}

void TestLanguage::passwordModesAndLayout()
{
    // Two passes: a held password gives mode 1, and an empty one gives mode 2.
    for (const char* held : {"7351", ""}) {
        MeasurementModel m;
        m.gbChinese = false;
        m.strPassword = held;
        TPasswordForm dlg(m);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QCOMPARE(dlg.windowTitle(), QString("Password set"));
        for (QLineEdit* e : {dlg.EdtOldPassword, dlg.EdtNewPassword, dlg.EdtConfirm})
            QCOMPARE(e->echoMode(), QLineEdit::Password);
        if (*held) {
            QCOMPARE(dlg.Mode(), 1);
            QVERIFY(dlg.EdtOldPassword->isVisible() && dlg.EdtOldPassword->isEnabled());
            QTRY_COMPARE(dlg.focusWidget(), dlg.EdtOldPassword);
            // In mode 1 the old-password row pushes the buttons and the window beyond the mode 2
            // positions.
            QVERIFY(dlg.OKBtn->y() > TPasswordForm::kButtonsTopMode2);
            QVERIFY(dlg.height() > TPasswordForm::kHeightMode2);
        } else {
            QCOMPARE(dlg.Mode(), 2);
            // In mode 2 the old-password row is hidden and disabled, the remaining rows move up to
            // kRowTop and kRowTop plus one kRowStep, and the buttons and height match the mode 2
            // constants.
            QVERIFY(!dlg.EdtOldPassword->isVisible() && !dlg.EdtOldPassword->isEnabled());
            QVERIFY(!dlg.lblOldPassword->isVisible() && !dlg.lblOldPassword->isEnabled());
            QTRY_COMPARE(dlg.focusWidget(), dlg.EdtNewPassword);
            QCOMPARE(dlg.EdtNewPassword->y(), TPasswordForm::kRowTop);
            QCOMPARE(dlg.EdtConfirm->y(), TPasswordForm::kRowTop + TPasswordForm::kRowStep);
            QCOMPARE(dlg.OKBtn->y(), TPasswordForm::kButtonsTopMode2);
            QCOMPARE(dlg.height(), TPasswordForm::kHeightMode2);
        }
        // Every row stays inside the window and the labels do not run into the fields.
        for (QLabel* l : {dlg.lblOldPassword, dlg.lblNewPassword, dlg.lblConfirm})
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
        QVERIFY(dlg.CancelBtn->geometry().bottom() < dlg.height());
    }
}

// The password reaches the store as soon as the dialog changes it, in the scrambled form
// of the settings; an empty one brings back 7351 and mode 2.
void TestLanguage::passwordChangeReachesTheStoreAtOnce()
{
    MeasurementModel m;
    auto w = [&] {
        ModalHelper closer;
        return std::make_unique<TFrmMain>(m, m_ini);
    }();
    // init removed the store, so the main window starts with 7351.
    QCOMPARE(m.strPassword, std::string("7351"));
    // Opens the password dialog from the main window, fills all three fields and presses OK. The
    // returned dialogKinds shows which dialogs appeared.
    auto change = [&](const char* oldEntry, const char* newEntry) {
        ModalHelper helper;
        helper.then([=](QWidget* d) {
            auto* form = qobject_cast<TPasswordForm*>(d);
            QVERIFY(form);
            form->EdtOldPassword->setText(oldEntry);
            form->EdtNewPassword->setText(newEntry);
            form->EdtConfirm->setText(newEntry);
            form->OKBtn->click();
        });
        w->ActPassword->trigger();
        return helper.dialogKinds;
    };
    change("7351", "Qz5");
    // Read back from the store file, not from the model, to show the change was written at once.
    QCOMPARE(LoadPassword(passwordStorePath()), std::string("Qz5"));
    IniFile store;
    store.load(passwordStorePath());
    // The raw stored value is not the plain password; the exact expected string pins the stored
    // form.
    QCOMPARE(QString::fromStdString(store.readString("General", "Password", "")), QString("3F6A23"));

    change("Qz5", "");
    QCOMPARE(m.strPassword, std::string());
    // Clearing leaves the model empty, while the store reads back as 7351.
    QCOMPARE(LoadPassword(passwordStorePath()), std::string("7351"));
    // Mode 2 now, and the unlock dialog expects 7351.
    {
        ModalHelper helper;
        int mode = 0;
        helper.then([&](QWidget* d) {
            mode = qobject_cast<TPasswordForm*>(d)->Mode();
            // The dialog is rejected, so opening it only reads its mode and changes nothing.
            static_cast<QDialog*>(d)->reject();
        });
        w->ActPassword->trigger();
        QCOMPARE(mode, 2);
    }
    // A login dialog made from the model with an empty password expects 7351.
    QCOMPARE(TLoginDlg(m).Expected(), std::string("7351"));
}

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
