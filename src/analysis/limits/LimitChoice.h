#pragma once
// Which limit set (and which reference test) goes with a test. Kept beside the test file in
// a side file of the same name ("test.vud" -> "test.limits"), never inside it, so the test
// file stays exactly as the instrument's program writes it; the choice for new tests lives
// in Vud.ini under [Limits]. Plain C++.

#include <string>

struct LimitChoice {
    std::string set;        // file name in the "Limits" folder; empty = none
    std::string reference;  // path of the reference test; empty = none
    bool operator==(const LimitChoice&) const = default;
};

// "dir/test.vud" -> "dir/test.limits" (any extension is replaced; none is added to).
std::string LimitSidePath(const std::string& testPath);

// False when there is no side file (the choice is then left as it was).
bool ReadLimitChoice(const std::string& testPath, LimitChoice& choice);
// Through a temporary file and a rename. An empty choice removes the side file.
bool WriteLimitChoice(const std::string& testPath, const LimitChoice& choice);

// Vud.ini [Limits] Set= and Reference=.
LimitChoice LoadDefaultLimitChoice(const std::string& iniPath);
bool SaveDefaultLimitChoice(const std::string& iniPath, const LimitChoice& choice);
