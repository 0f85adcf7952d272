/*
 * Runs the office server interfaces through one Python bridge child process that speaks JSON lines
 * on stdin and stdout. OfficeBridge owns the process and turns each operation into a request line,
 * blocking until the matching reply line or a timeout. The spreadsheet and word servers hold the
 * bridge through a shared_ptr and map each interface call to a named operation; the spreadsheet
 * also queues cell writes and sends them as one batch before any other operation. The engine keeps
 * one bridge for the whole run and restarts it when it is missing or has died.
 */
#include "LibreOfficeEngine.h"

#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The start request gets two minutes because it may launch soffice; every other call gets one
// minute.
constexpr int kStartTimeoutMs = 120000;
constexpr int kCallTimeoutMs = 60000;

// An environment override wins; otherwise the script is looked for beside the executable, or in
// "." when no application object exists yet.
QString bridgeScript()
{
    const QByteArray env = qgetenv("VUD_OFFICE_BRIDGE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
    return dir + QStringLiteral("/vud-office-bridge.py");
}

QString pythonProgram()
{
    const QByteArray env = qgetenv("VUD_PYTHON");
    return env.isEmpty() ? QStringLiteral("/usr/bin/python3") : QString::fromLocal8Bit(env);
}

QJsonValue text(const std::string& s) { return QJsonValue(QString::fromStdString(s)); }

}  // namespace

// One bridge process; requests are answered in order.
class OfficeBridge {
public:
    ~OfficeBridge() { stop(); }

    // On any failure, error receives the reason and false is returned. A bridge whose "start"
    // request fails is stopped, so running() reports false afterwards.
    bool start(std::string& error)
    {
        const QString script = bridgeScript();
        if (!QFileInfo::exists(script)) {
            error = "office bridge not found: " + script.toStdString();
            return false;
        }
        m_process.setProgram(pythonProgram());
        m_process.setArguments({script});
        // Separate channels keep stderr out of the reply lines read from stdout, and leave stderr
        // to be read for the message when the bridge ends.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            error = "cannot run " + pythonProgram().toStdString();
            return false;
        }
        try {
            call("start", {}, kStartTimeoutMs);
        } catch (const OfficeError& e) {
            error = e.what();
            stop();
            return false;
        }
        return true;
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Closing stdin asks the bridge to finish. If it has not finished within 15 s it is killed.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();  // the bridge ends LibreOffice at end of input
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Each request is one compact JSON object followed by a newline, and the reply is the next
    // full stdout line. A reply without "ok": true, including one that is not JSON, throws with
    // its "error" text or a generic one. After a timeout the process is killed, so later calls
    // throw "not running" until ensureStarted creates a new bridge.
    QJsonValue call(const char* op, const QJsonArray& args = {}, int timeoutMs = kCallTimeoutMs)
    {
        if (!running())
            throw OfficeError("office bridge is not running");
        QJsonObject request{{"op", QString::fromLatin1(op)}, {"args", args}};
        m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (!running())
                throw OfficeError("office bridge ended: " + m_process.readAllStandardError().toStdString());
            if (clock.elapsed() > timeoutMs) {
                m_process.kill();
                m_process.waitForFinished(2000);
                throw OfficeError(std::string("office call timed out: ") + op);
            }
            // Waits in 20 ms steps, so the timeout and process death are noticed promptly.
            m_process.waitForReadyRead(20);
            // Keep the progress dialog painted while LibreOffice works; no input reaches
            // the windows meanwhile.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        const QJsonObject reply = QJsonDocument::fromJson(m_process.readLine()).object();
        if (!reply.value("ok").toBool())
            throw OfficeError(reply.value("error").toString(QStringLiteral("office call failed")).toStdString());
        return reply.value("result");
    }

private:
    QProcess m_process;
};

namespace {

class LibreSpreadsheet : public SpreadsheetServer {
public:
    explicit LibreSpreadsheet(std::shared_ptr<OfficeBridge> bridge) : m_bridge(std::move(bridge)) {}
    // Sends any queued cells. Exceptions are swallowed because a destructor must not throw.
    ~LibreSpreadsheet() override
    {
        try {
            flush();
        } catch (...) {
        }
    }

    // Hidden and silent always: LibreOffice runs headless.
    void SetDisplayAlerts(bool) override {}
    void SetVisible(bool) override {}
    void AddWorkbook() override { call("xl_add"); }
    void OpenWorkbook(const std::string& path) override { call("xl_open", {text(path)}); }
    void SaveAs(const std::string& path) override { call("xl_save_as", {text(path)}); }
    void Save() override { call("xl_save"); }
    void SelectSheet(int index) override { call("xl_select_sheet", {index}); }
    void AddSheetAfterActive() override { call("xl_add_sheet_after"); }
    void SetSheetName(const std::string& name) override { call("xl_sheet_name", {text(name)}); }
    // Cells travel in batches: one round trip for a run of cell writes.
    void SetCell(int row, int column, const std::string& value) override
    {
        m_cells.append(QJsonArray{row, column, text(value)});
    }
    void Merge(const std::string& range) override { call("xl_merge", {text(range)}); }
    void SetBorder(const std::string& range, int edge, int weight) override
    {
        call("xl_border", {text(range), edge, weight});
    }
    // Removal is the same border operation with weight 0.
    void RemoveBorder(const std::string& range, int edge) override { call("xl_border", {text(range), edge, 0}); }
    void SetColumnWidth(int column, double width) override { call("xl_column_width", {column, width}); }
    void CentreAll() override { call("xl_center_all"); }
    void SetRowFont(int row, const std::string& name, double size) override
    {
        call("xl_row_font", {row, text(name), size});
    }
    void SetFill(int row, int column, std::uint32_t bgr) override
    {
        // Widened to qint64 so the 0xBBGGRR value travels as a plain JSON number.
        call("xl_fill", {row, column, static_cast<qint64>(bgr)});
    }
    void AddListValidation(int row, int column, const std::string& choices) override
    {
        call("xl_list", {row, column, text(choices)});
    }
    void InsertPicture(const std::string& path, double left, double top, double width, double height) override
    {
        call("xl_picture", {text(path), left, top, width, height});
    }
    int WorkbookCount() override { return call("xl_count").toInt(); }
    void CloseWorkbook(int index) override { call("xl_close", {index}); }
    void Quit() override { call("xl_quit"); }

private:
    // The queue is swapped out before sending, so a failing batch is dropped rather than sent
    // again by the next call.
    void flush()
    {
        if (m_cells.isEmpty())
            return;
        QJsonArray cells;
        cells.swap(m_cells);
        QJsonArray args;
        args.append(cells);  // braces would copy the array instead of nesting it
        m_bridge->call("xl_cells", args);
    }
    // Flushing first preserves the order of cell writes relative to every other operation.
    QJsonValue call(const char* op, const QJsonArray& args = {})
    {
        flush();
        return m_bridge->call(op, args);
    }

    std::shared_ptr<OfficeBridge> m_bridge;
    QJsonArray m_cells;
};

class LibreWord : public WordServer {
public:
    explicit LibreWord(std::shared_ptr<OfficeBridge> bridge) : m_bridge(std::move(bridge)) {}

    void SetVisible(bool) override {}
    void SetCaption(const std::string&) override {}
    void OpenDocument(const std::string& path) override { m_bridge->call("wd_open", {text(path)}); }
    // Nothing checks spelling in a hidden headless instance.
    void SetProofing(bool, bool) override {}
    // Word cells are not queued: each write is a one-cell batch sent at once.
    void SetCellText(int table, int row, int cell, const std::string& value) override
    {
        QJsonArray cells;
        cells.append(QJsonArray{row, cell, text(value)});
        m_bridge->call("wd_cells", {table, cells});
    }
    bool FindWord(const std::string& word) override { return m_bridge->call("wd_find", {text(word)}).toBool(); }
    void InsertPicture(const std::string& path, double width, double height) override
    {
        m_bridge->call("wd_picture", {text(path), width, height});
    }
    void AppendParagraph(const std::string& value, bool newPage, bool bold) override
    {
        m_bridge->call("wd_append_paragraph", {text(value), newPage, bold});
    }
    // Rows are sent as an array of arrays of strings, and the bridge's integer result is returned
    // as the table number.
    int AppendTable(const std::vector<std::vector<std::string>>& rows) override
    {
        QJsonArray all;
        for (const std::vector<std::string>& row : rows) {
            QJsonArray cells;
            for (const std::string& cell : row)
                cells.append(text(cell));
            all.append(cells);
        }
        QJsonArray args;
        args.append(all);  // braces would copy the array instead of nesting it
        return m_bridge->call("wd_append_table", args).toInt();
    }
    void Save() override { m_bridge->call("wd_save"); }
    void Quit() override { m_bridge->call("wd_quit"); }

private:
    std::shared_ptr<OfficeBridge> m_bridge;
};

}  // namespace

LibreOfficeEngine::LibreOfficeEngine() = default;
LibreOfficeEngine::~LibreOfficeEngine() { Shutdown(); }

// A function-local static, built on the first call and destroyed at program exit, when its
// destructor calls Shutdown.
LibreOfficeEngine& LibreOfficeEngine::Shared()
{
    static LibreOfficeEngine engine;
    return engine;
}

// A live bridge is asked to "start" again so it can relaunch LibreOffice if LibreOffice went away.
// A missing or dead bridge is replaced, but only once the new one has started; on failure
// m_startError keeps the reason and m_bridge is left as it was.
bool LibreOfficeEngine::ensureStarted()
{
    if (m_bridge && m_bridge->running()) {
        // The bridge starts LibreOffice again when it has gone away since the last export.
        try {
            m_bridge->call("start", {}, kStartTimeoutMs);
            m_startError.clear();
            return true;
        } catch (const OfficeError& e) {
            m_startError = e.what();
            return false;
        }
    }
    auto bridge = std::make_shared<OfficeBridge>();
    if (!bridge->start(m_startError))
        return false;
    m_startError.clear();
    m_bridge = std::move(bridge);
    return true;
}

std::unique_ptr<SpreadsheetServer> LibreOfficeEngine::StartSpreadsheet()
{
    if (!ensureStarted())
        return nullptr;
    // The server shares the bridge. After Shutdown stops the process, a server still alive gets
    // OfficeError from each call.
    return std::make_unique<LibreSpreadsheet>(m_bridge);
}

std::unique_ptr<WordServer> LibreOfficeEngine::StartWord()
{
    if (!ensureStarted())
        return nullptr;
    return std::make_unique<LibreWord>(m_bridge);
}

// Stops the process before dropping this reference. A second call finds no bridge and does
// nothing.
void LibreOfficeEngine::Shutdown()
{
    if (m_bridge)
        m_bridge->stop();
    m_bridge.reset();
}
