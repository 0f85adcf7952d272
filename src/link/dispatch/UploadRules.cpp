/*
 * Rounds the transfer time up, doubles it, and waits 1000 ms when baud is not positive.
 */
#include "UploadRules.h"

#include <algorithm>

int infoBlockWaitMs(std::size_t bytes, int baud)
{
    if (baud <= 0) return 1000;
    const long long transferMs = (static_cast<long long>(bytes) * 10 * 1000 + baud - 1) / baud;
    return static_cast<int>(std::max<long long>(1000, 2 * transferMs));
}
