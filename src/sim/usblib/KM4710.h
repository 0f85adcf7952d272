#pragma once
// The instrument's USB transfer library (libKM4710.so): two C exports, bound by name.
// This build relays every call to the simulator kmsim over a local socket whose path is
// $KM4710_SOCKET, else $XDG_RUNTIME_DIR/km4710.sock, else /tmp/km4710-<uid>.sock.
//
// Pipes: 1 PC->instrument 2-byte big-endian length header, 0 instrument->PC acceptance
// byte (1 = accepted), 3 PC->instrument command block, 2 instrument->PC reply block or
// sample packet. Both calls block for at most about their timeout and return the number of
// bytes moved; 0 when nothing answers (no simulator, unplugged instrument). Thread-safe.

#ifdef __cplusplus
extern "C" {
#endif

int WriteData23xx(int pipe, unsigned char* buffer, int length, int timeout);
int ReadData23xx(int pipe, unsigned char* buffer, int length, int timeout);

#ifdef __cplusplus
}
#endif
