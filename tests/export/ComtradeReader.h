/*
 * Parses a COMTRADE configuration text and its binary data file into a ComtradeRecord that tests
 * can inspect field by field. readComtrade first splits the whole .cfg on CR LF. It then moves a
 * cursor through the lines in a fixed order: the station line, the channel counts, one line per
 * analogue and per digital channel, the frequency, the rate count, the single rate, two time
 * stamps, the file type and the time multiplier. Any mismatch throws. Record size follows from the
 * channel counts, and each record is decoded from little-endian bytes into per-channel arrays;
 * value() then scales a stored raw sample.
 */
#pragma once
// A COMTRADE reader written for the tests from the standard (C37.111-1999), independent of
// the writer: parses the .cfg line by line and decodes a BINARY .dat.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// One analogue channel line, with fields in their .cfg order; value() combines a and b with a raw
// sample.
struct ComtradeAnalog {
    int index = 0;
    std::string id, phase, circuit, unit;
    double a = 0, b = 0, skew = 0;
    long min = 0, max = 0;
    double primary = 0, secondary = 0;
    std::string ps;
};

// One digital channel line; normal is stored as parsed, with no range check.
struct ComtradeDigital {
    int index = 0;
    std::string id, phase, circuit;
    int normal = 0;
};

struct ComtradeRecord {
    std::vector<std::string> lines;  // the .cfg lines without their CR LF
    std::string station, device;
    int revYear = 0;
    // Total channel count TT, which must equal the number of analogue plus digital channels.
    int total = 0;
    std::vector<ComtradeAnalog> analog;
    std::vector<ComtradeDigital> digital;
    double lineFrequency = 0;
    // Rate count from the .cfg; readComtrade rejects anything but 1.
    int nrates = 0;
    double rate = 0;
    // Last sample number of the single rate, as read; it is not checked against the .dat length.
    long endSample = 0;
    // Each stamp is two .cfg fields (date and time) joined again with a comma.
    std::string firstStamp, triggerStamp, fileType;
    double timeMult = 0;

    // Decoded .dat: per record the sample number, the time stamp, the raw analogue values
    // and the digital states.
    std::vector<std::uint32_t> number, stamp;
    std::vector<std::vector<std::int16_t>> raw;   // [channel][sample]
    std::vector<std::vector<bool>> states;        // [channel][sample]

    // Scales a stored raw sample with its channel's a and b, for example a = 0.01, b = -1, raw 250
    // gives 1.5. There is no bounds check, so channel and sample must be within raw's extents.
    double value(std::size_t channel, std::size_t sample) const
    {
        const ComtradeAnalog& c = analog[channel];
        return c.a * raw[channel][sample] + c.b;
    }
};

// Splits one .cfg line on commas with no quoting: "a,,b" gives three fields and an empty line
// gives none.
inline std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) out.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added here: "a,b,"
    // gives three fields, not two.
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

// Throws std::runtime_error on anything the standard does not allow.
inline ComtradeRecord readComtrade(const std::string& cfg, const std::string& dat)
{
    ComtradeRecord r;
    std::size_t pos = 0;
    // Every line, including the last, must end in CR LF. An empty cfg gives no lines, so the first
    // next() throws "cfg too short".
    while (pos < cfg.size()) {
        const std::size_t end = cfg.find("\r\n", pos);
        if (end == std::string::npos) throw std::runtime_error("line without CR LF");
        const std::string line = cfg.substr(pos, end - pos);
        // A lone CR or LF left inside a line would mean a line break other than CR LF.
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
            throw std::runtime_error("bare line break");
        r.lines.push_back(line);
        pos = end + 2;
    }
    std::size_t at = 0;
    // Cursor over the split lines. Each call consumes one line and throws once the lines run out.
    auto next = [&]() -> std::vector<std::string> {
        if (at >= r.lines.size()) throw std::runtime_error("cfg too short");
        return splitFields(r.lines[at++]);
    };
    auto f = next();
    if (f.size() != 3) throw std::runtime_error("station line");
    r.station = f[0];
    r.device = f[1];
    r.revYear = std::stoi(f[2]);
    f = next();
    // The counts look like "14,2A,12D": the A and D suffixes are checked and then stripped before
    // stoi.
    if (f.size() != 3 || f[1].back() != 'A' || f[2].back() != 'D') throw std::runtime_error("channel counts");
    r.total = std::stoi(f[0]);
    const int na = std::stoi(f[1].substr(0, f[1].size() - 1));
    const int nd = std::stoi(f[2].substr(0, f[2].size() - 1));
    if (na + nd != r.total) throw std::runtime_error("TT != A + D");
    for (int i = 0; i < na; ++i) {
        f = next();
        if (f.size() != 13) throw std::runtime_error("analogue line needs 13 fields");
        ComtradeAnalog c;
        c.index = std::stoi(f[0]);
        c.id = f[1];
        c.phase = f[2];
        c.circuit = f[3];
        c.unit = f[4];
        c.a = std::stod(f[5]);
        c.b = std::stod(f[6]);
        c.skew = std::stod(f[7]);
        c.min = std::stol(f[8]);
        c.max = std::stol(f[9]);
        c.primary = std::stod(f[10]);
        c.secondary = std::stod(f[11]);
        c.ps = f[12];
        // Channel indexes must run 1, 2, 3… in file order.
        if (c.index != i + 1) throw std::runtime_error("analogue index");
        if (c.ps != "P" && c.ps != "p" && c.ps != "S" && c.ps != "s") throw std::runtime_error("PS");
        r.analog.push_back(c);
    }
    for (int i = 0; i < nd; ++i) {
        f = next();
        if (f.size() != 5) throw std::runtime_error("digital line needs 5 fields");
        ComtradeDigital d;
        d.index = std::stoi(f[0]);
        d.id = f[1];
        d.phase = f[2];
        d.circuit = f[3];
        d.normal = std::stoi(f[4]);
        if (d.index != i + 1) throw std::runtime_error("digital index");
        r.digital.push_back(d);
    }
    // at(0) throws std::out_of_range for a line with no fields.
    r.lineFrequency = std::stod(next().at(0));
    r.nrates = std::stoi(next().at(0));
    if (r.nrates != 1) throw std::runtime_error("one rate expected");
    f = next();
    r.rate = std::stod(f.at(0));
    r.endSample = std::stol(f.at(1));
    f = next();
    r.firstStamp = f.at(0) + "," + f.at(1);
    f = next();
    r.triggerStamp = f.at(0) + "," + f.at(1);
    r.fileType = next().at(0);
    r.timeMult = std::stod(next().at(0));
    // Nothing may follow the time multiplier line.
    if (at != r.lines.size()) throw std::runtime_error("lines after timemult");
    if (r.fileType != "BINARY") throw std::runtime_error("BINARY expected");

    // Digital states are packed 16 per 16-bit word, rounded up: nd = 12 needs one word, nd = 17
    // needs two.
    const std::size_t words = (static_cast<std::size_t>(nd) + 15) / 16;
    // Each record holds a 4-byte sample number, a 4-byte time stamp, 2 bytes per analogue channel
    // and 2 bytes per status word. For na = 2 and nd = 12 that is 8 + 4 + 2 = 14 bytes.
    const std::size_t recordBytes = 8 + 2 * static_cast<std::size_t>(na) + 2 * words;
    // An empty .dat passes and yields zero records.
    if (dat.size() % recordBytes != 0) throw std::runtime_error("dat size is not a whole number of records");
    const std::size_t records = dat.size() / recordBytes;
    const auto* p = reinterpret_cast<const unsigned char*>(dat.data());
    // Little-endian: the first byte is the low one.
    const auto u16 = [](const unsigned char* q) { return static_cast<std::uint16_t>(q[0] | (q[1] << 8)); };
    const auto u32 = [&](const unsigned char* q) { return static_cast<std::uint32_t>(u16(q) | (std::uint32_t(u16(q + 2)) << 16)); };
    r.raw.assign(static_cast<std::size_t>(na), std::vector<std::int16_t>(records));
    r.states.assign(static_cast<std::size_t>(nd), std::vector<bool>(records));
    r.number.resize(records);
    r.stamp.resize(records);
    for (std::size_t s = 0; s < records; ++s, p += recordBytes) {
        r.number[s] = u32(p);
        r.stamp[s] = u32(p + 4);
        // The unsigned 16-bit word is reinterpreted as a signed two's-complement sample.
        for (int c = 0; c < na; ++c) r.raw[static_cast<std::size_t>(c)][s] = static_cast<std::int16_t>(u16(p + 8 + 2 * c));
        for (int d = 0; d < nd; ++d) {
            const std::uint16_t w = u16(p + 8 + 2 * na + 2 * (d / 16));
            // Channel d is bit d % 16 of word d / 16, so channel index 17 reads bit 1 of the
            // second word.
            r.states[static_cast<std::size_t>(d)][s] = (w >> (d % 16)) & 1;
        }
    }
    return r;
}
