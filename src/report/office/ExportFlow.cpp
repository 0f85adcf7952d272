/*
 * Builds an export's target file name from the path the operator chose.
 */
#include "ExportFlow.h"

// Only '/' separates folder from name. A name without a dot is kept whole, and a path with no
// slash leaves the folder empty.
std::string ReportTarget(const std::string& chosen, const std::string& extension)
{
    const std::size_t slash = chosen.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return folder + name + extension;
}
