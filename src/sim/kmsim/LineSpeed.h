#pragma once

// The baud rate set on a terminal (any rate, not only the standard ones); 0 when unknown.
int terminalBaudRate(int fd);
