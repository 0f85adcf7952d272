/*
 * Builds one CSV summary over a folder tree of test files. FindTestFiles collects the *.vud paths
 * recursively and sorts them, and RunSummary emits the header and then one line per entry in that
 * order. Each line comes from SummaryRow, which opens the test on its own copy of the settings,
 * runs the full analysis and copies chosen cells of the result tables into the fixed column layout
 * set by the tables below. It adds two verdict columns when limits are given. Folders that cannot
 * be listed and files that cannot be opened become error rows of the same width, so the columns
 * stay aligned. Entries may be processed on several threads, but lines are always written in entry
 * order from the calling thread.
 */
#include "TestSummary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "CsvExport.h"
#include "OpenTest.h"

namespace {

namespace fs = std::filesystem;

struct Label {
    const char* zh;
    const char* en;
};

// Columns of the visible SGData per channel, by meaning: the column each operation
// (0 close .. 5 close-open-close) shows it in, 0 where it has none.
struct ChannelQuantity {
    Label label;
    bool inMs;
    int column[6];
};
// For example, for operation 4 the close time of channel k comes from SGData column 2, and the
// open time stays blank because its entry is 0.
constexpr ChannelQuantity kChannelQuantities[] = {
    {{"合闸时间", "Close time"}, true, {1, 0, 1, 0, 2, 1}},
    {{"分闸时间", "Open time"}, true, {0, 1, 0, 1, 0, 0}},
    {{"弹跳时间", "Bounce time"}, true, {2, 2, 0, 0, 0, 0}},
    {{"弹跳次数", "Bounce count"}, false, {3, 3, 0, 0, 0, 0}},
    {{"初分时间", "First open time"}, true, {0, 0, 0, 0, 1, 0}},
    {{"再分时间", "Reopen time"}, true, {0, 0, 0, 0, 3, 0}},
    {{"金短时间", "C-O time"}, true, {0, 0, 2, 0, 4, 2}},
    {{"无流时间", "Dead time"}, true, {0, 0, 0, 2, 5, 3}},
    {{"分合时间", "O-C time"}, true, {0, 0, 0, 3, 6, 4}},
    {{"重合时间", "Reclosing time"}, true, {0, 0, 0, 4, 7, 5}},
};

// The summary values: row of SGData column 5 (close and open tests), and the row of the
// three-phase table that holds the same value in all its columns (0: none).
struct SummaryQuantity {
    Label label;
    const char* unit;
    int sgDataRow;
    int threePhaseRow;
};
// Sync A to C, contact gap, over-travel and the velocities have no three-phase row, so they stay
// blank whenever that table is shown.
constexpr SummaryQuantity kSummaryQuantities[] = {
    {{"A相同期", "Sync A"}, "ms", 1, 0},
    {{"B相同期", "Sync B"}, "ms", 2, 0},
    {{"C相同期", "Sync C"}, "ms", 3, 0},
    {{"三相同期", "Sync ABC"}, "ms", 4, 12},
    {{"辅开切时", "Auxiliary switch time"}, "ms", 5, 11},
    {{"总行程", "Stroke"}, "mm", 6, 4},
    {{"开距", "Contact gap"}, "mm", 7, 0},
    {{"超行程", "Over-travel"}, "mm", 8, 0},
    {{"过冲行程", "Overshoot"}, "mm", 9, 7},
    {{"反弹行程", "Rebound"}, "mm", 10, 8},
    {{"速度", "Velocity"}, "m/s", 11, 0},
    {{"最大速度", "Max velocity"}, "m/s", 12, 0},
};

// Per-phase rows of the three-phase table.
struct PhaseQuantity {
    Label label;
    const char* unit;
    int row;
};
// The rows address the three-phase table sgData1, and each quantity yields one column per phase A,
// B and C.
constexpr PhaseQuantity kPhaseQuantities[] = {
    {{"合/分时间", "Operate time"}, "ms", 1},
    {{"弹跳时间", "Bounce time"}, "ms", 2},
    {{"弹跳次数", "Bounce count"}, nullptr, 3},
    {{"开距", "Contact gap"}, "mm", 5},
    {{"超程", "Over-travel"}, "mm", 6},
    {{"平均速度", "Velocity"}, "m/s", 9},
    {{"最大速度", "Max velocity"}, "m/s", 10},
};

constexpr const char* kChannelNames[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4"};
constexpr const char* kPhaseNames[] = {"A", "B", "C"};

// Title panel fields shown: type, manufacturer, serial number, location, test date, operator.
constexpr int kTitleFields[] = {0, 1, 2, 4, 8, 6};
// SummaryRow pushes these in the same order: path, error, the six title fields, test mode,
// operation and sample rate.
constexpr Label kLeadColumns[] = {
    {"文件", "File"},          {"错误", "Error"},        {"型号规格", "Breaker type"},
    {"制造单位", "Manufacturer"}, {"出厂编号", "Serial number"}, {"实验地点", "Test location"},
    {"试验日期", "Test date"},   {"实验人员", "Operator"},   {"测试模式", "Test mode"},
    {"操作", "Operation"},       {"采样率(Hz)", "Sample rate (Hz)"},
};

// This is indexed by test mode minus one, for modes 1 to 4.
constexpr Label kTestModes[] = {
    {"低电压动作", "Min. trip"}, {"时间", "Time"}, {"时间-速度", "Time-velocity"}, {"时间-速度(3)", "Time-velocity (3)"}};

std::string pickLabel(const Label& l, bool chinese) { return chinese ? l.zh : l.en; }

std::string withUnit(std::string text, const char* unit)
{
    if (unit) text += std::string(" (") + unit + ")";
    return text;
}

// Gives the width of a row without verdict columns: 11 lead columns, ten quantities per channel,
// twelve summary values and seven per-phase quantities times three phases.
std::size_t columnCount()
{
    return std::size(kLeadColumns) + std::size(kChannelQuantities) * kChannelCount + std::size(kSummaryQuantities) +
           std::size(kPhaseQuantities) * 3;
}

const char* readerMessage(ReadResult r, bool chinese)
{
    switch (r) {
    case ReadResult::NoMemory: return chinese ? kNoMemoryZh : kNoMemoryEn;
    case ReadResult::IoError: return chinese ? kReadErrorZh : kReadErrorEn;
    // Reader failures other than out-of-memory and I/O errors share the open-failed message.
    default: return chinese ? kOpenFailedZh : kOpenFailedEn;
    }
}

std::vector<std::string> errorRow(const std::string& path, const std::string& message)
{
    // Every error row is as wide as a data row; callers add the verdict columns themselves.
    std::vector<std::string> row(columnCount());
    row[0] = path;
    row[1] = message;
    return row;
}

bool isTestFile(const fs::path& p)
{
    // Comparison is done in lower case, so x.VUD counts as a test file.
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".vud";
}

void collect(const fs::path& dir, std::vector<SummaryEntry>& out)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    // A folder that cannot be listed becomes an error row under its own path.
    if (ec) {
        out.push_back({dir.string(), ec.message()});
        return;
    }
    std::vector<fs::path> subfolders;
    for (; it != end; it.increment(ec)) {
        // An error while advancing stops this folder: the entries found so far are kept, and an
        // error row follows.
        if (ec) break;
        const fs::directory_entry& e = *it;
        // Type-query errors are not reported. On error, is_directory yields false, and the entry
        // is then judged by its name alone.
        std::error_code typeError;
        // Folders are entered only when they are real ones: a link back up would never end.
        if (e.is_directory(typeError) && !e.is_symlink(typeError)) subfolders.push_back(e.path());
        // Anything else named *.vud (a pipe, a dangling link) gets its error row from the reader.
        else if (isTestFile(e.path())) out.push_back({e.path().string(), {}});
    }
    if (ec) out.push_back({dir.string(), ec.message()});
    // Subfolders are walked only after this folder's listing ends; the final order comes from the
    // sort in FindTestFiles.
    for (const fs::path& sub : subfolders) collect(sub, out);
}

}  // namespace

// Must match SummaryRow's push order column for column. withVerdict adds the same two columns that
// rows get when limits are set.
std::vector<std::string> SummaryHeader(bool chinese, bool withVerdict)
{
    std::vector<std::string> h;
    for (const Label& l : kLeadColumns) h.push_back(pickLabel(l, chinese));
    for (const ChannelQuantity& q : kChannelQuantities)
        for (const char* ch : kChannelNames) h.push_back(withUnit(pickLabel(q.label, chinese) + " " + ch, q.inMs ? "ms" : nullptr));
    for (const SummaryQuantity& q : kSummaryQuantities) h.push_back(withUnit(pickLabel(q.label, chinese), q.unit));
    for (const PhaseQuantity& q : kPhaseQuantities)
        for (const char* p : kPhaseNames) h.push_back(withUnit(pickLabel(q.label, chinese) + " " + p, q.unit));
    if (withVerdict) {
        h.push_back(chinese ? "判定" : "Verdict");
        h.push_back(chinese ? "不合格项" : "Failed values");
    }
    return h;
}

std::vector<std::string> SummaryRow(const MeasurementModel& settings, const std::string& path, bool& failed,
                                    const SummaryLimits& limits, bool* failsLimits)
{
    // The copy keeps the caller's settings unchanged; each call has its own model and analysis
    // state.
    MeasurementModel m = settings;
    AnalysisState st;
    const ReadResult read = OpenTest(m, st, path);
    failed = read != ReadResult::Ok;
    if (failed) {
        std::vector<std::string> row = errorRow(path, readerMessage(read, m.gbChinese));
        // Two empty verdict columns keep the error row as wide as the header.
        if (limits.set) row.resize(row.size() + 2);
        return row;
    }
    RunFullAnalysis(m, st, ChartView::Travel);

    const TDataTableType& set = m.TestSettings;
    const ResultsTables& t = st.tables;
    std::vector<std::string> row;
    row.reserve(columnCount());
    row.push_back(path);
    row.emplace_back();
    for (int f : kTitleFields) row.push_back(t.title[static_cast<std::size_t>(f)]);
    const int mode = set.iTestMode;
    // Modes 1 to 4 are named (mode 3 gives Time-velocity); any other mode shows its number.
    row.push_back(mode >= 1 && mode <= 4 ? pickLabel(kTestModes[mode - 1], m.gbChinese) : std::to_string(mode));
    row.push_back(t.SGData.cell(0, 0));
    // Samples per 0.1 ms times 10000 is the rate in Hz: 10 gives 100000.
    row.push_back(std::to_string(ViewSamplesPerTenthMs(m) * 10000));

    const int op = set.iOperateMode;
    // With the three-phase table shown, or an operation outside 0..5, every channel column stays
    // empty but is still written, so the width does not change.
    const bool perChannel = !t.threePhaseVisible && op >= 0 && op <= 5;
    for (const ChannelQuantity& q : kChannelQuantities) {
        const int col = perChannel ? q.column[op] : 0;
        for (int k = 1; k <= kChannelCount; ++k) row.push_back(col ? t.SGData.cell(k, col) : std::string());
    }
    // Without the three-phase table, summary values come only for close (0) and open (1)
    // operations.
    const bool closeOrOpen = op == 0 || op == 1;
    for (const SummaryQuantity& q : kSummaryQuantities) {
        if (!t.threePhaseVisible) row.push_back(closeOrOpen ? t.SGData.cell(q.sgDataRow, 5) : std::string());
        else row.push_back(q.threePhaseRow ? t.sgData1.cell(q.threePhaseRow, 1) : std::string());
    }
    for (const PhaseQuantity& q : kPhaseQuantities)
        for (int p = 1; p <= 3; ++p) row.push_back(t.threePhaseVisible ? t.sgData1.cell(q.row, p) : std::string());
    if (limits.set) {
        // An overall verdict of neither pass nor fail leaves the Verdict column blank.
        const TableJudgement j = JudgeTables(*limits.set, t, op, limits.reference);
        const bool zh = m.gbChinese;
        row.push_back(j.overall == Verdict::Fail ? (zh ? "不合格" : "fail")
                      : j.overall == Verdict::Pass ? (zh ? "合格" : "pass")
                                                   : std::string());
        std::string failures;
        // Only failing cells are listed, joined by "; ", each described with its value from the
        // visible table.
        for (const CellJudgement& c : j.cells) {
            if (c.result.verdict != Verdict::Fail) continue;
            if (!failures.empty()) failures += "; ";
            failures += DescribeJudgement(c, t.visible().cell(c.row, c.col));
        }
        row.push_back(failures);
        // Without limits, the caller's flag is left as it was.
        if (failsLimits) *failsLimits = j.overall == Verdict::Fail;
    }
    return row;
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        // Commas, quotes and formula-like texts in paths or titles are escaped here.
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

std::vector<SummaryEntry> FindTestFiles(const std::string& folder, std::string& error)
{
    std::vector<SummaryEntry> out;
    std::error_code ec;
    // A missing path or a non-folder returns no entries and sets error, using the system message
    // when one was reported.
    if (!fs::is_directory(folder, ec)) {
        error = ec ? ec.message() : "not a folder";
        return out;
    }
    collect(folder, out);
    // Sorting by the full path string makes the output order independent of the listing order and
    // of the thread count.
    std::sort(out.begin(), out.end(), [](const SummaryEntry& a, const SummaryEntry& b) { return a.path < b.path; });
    return out;
}

int RunSummary(const std::vector<SummaryEntry>& entries, const MeasurementModel& settings, int jobs,
               const std::function<void(const std::string& line)>& emit, const SummaryLimits& limits,
               int* failedTests)
{
    // The header goes out before any file is read.
    emit(std::string(kUtf8Bom) + CsvLine(SummaryHeader(settings.gbChinese, limits.set != nullptr)));
    const std::size_t count = entries.size();
    // Each entry has one slot, filled by whichever worker took it; has_value marks a finished
    // line.
    std::vector<std::optional<std::string>> lines(count);
    std::vector<char> failed(count, 0), failsLimits(count, 0);
    // Workers claim indices by incrementing this counter, so each entry is processed by exactly
    // one worker.
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;

    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            const SummaryEntry& e = entries[i];
            // Entries that already carry a listing error become error rows without being opened.
            bool bad = !e.error.empty(), outside = false;
            std::string line;
            const auto withVerdictColumns = [&](std::vector<std::string> row) {
                if (limits.set) row.resize(row.size() + 2);
                return row;
            };
            try {
                line = CsvLine(bad ? withVerdictColumns(errorRow(e.path, e.error))
                                   : SummaryRow(settings, e.path, bad, limits, &outside));
            } catch (const std::exception& ex) {
                // Out of memory on one file must not end the batch.
                bad = true;
                line = CsvLine(withVerdictColumns(errorRow(e.path, ex.what())));
            }
            // Results are stored under the same mutex the waiting loop holds, so the line and its
            // flags appear together. Only the calling thread waits, hence notify_one.
            std::lock_guard lock(mutex);
            lines[i] = std::move(line);
            failed[i] = bad;
            failsLimits[i] = outside;
            ready.notify_one();
        }
    };

    // Clamped to at least one and at most one per entry: jobs 8 with 3 files starts 3 threads, and
    // no files still counts as one.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), std::max<std::size_t>(count, 1));
    // With one job this thread does the work; with more, it hands out the lines in entry
    // order as soon as each is done.
    std::vector<std::thread> pool;
    // With one thread, every row is built before the loop below, whose waits then return at once.
    if (threads == 1) work();
    else
        for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    int failures = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        {
            std::unique_lock lock(mutex);
            // Waiting on entry i itself means a slow early file holds back later finished lines,
            // which keeps the entry order.
            ready.wait(lock, [&] { return lines[i].has_value(); });
            line = std::move(*lines[i]);
            lines[i]->clear();
            failures += failed[i] ? 1 : 0;
            // failedTests is added to, not reset, so the caller's starting value is kept.
            if (failedTests) *failedTests += failsLimits[i] ? 1 : 0;
        }
        // Emitting outside the lock lets workers store results while a line is being written.
        emit(line);
    }
    for (std::thread& t : pool) t.join();
    // Counts error rows from listing, opening or exceptions; limit failures are counted only in
    // failedTests.
    return failures;
}
