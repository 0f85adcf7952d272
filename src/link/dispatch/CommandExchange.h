#pragma once
// The state of the one outstanding instrument command on the serial path and the buffers
// its reply bytes are collected into. Plain C++; owned and touched by the interface thread
// only (the poller hands batches over before they reach it).

#include <cstddef>
#include <cstdint>

#include "GlobVar.h"

struct CommandExchange {
    std::uint8_t ExpectedCommand = 0;
    bool gbWaiting = false;
    bool gbReplyOK = false;
    int RecvCount = 0;
    int ExpectedLength = 0;
    ByteBuffer ReplyBuffer;
    ByteBuffer StatusBuffer;  // replies of 0xF7 and 0xF8
    ByteBuffer DataStream;    // everything received while 0xFC is outstanding
    ByteBuffer InfoBlockA0;
    ByteBuffer InfoBlockA1;

    // Arms the exchange for a command whose reply is judged by the dispatcher: the reply
    // buffer is emptied and the new command overwrites whatever was outstanding.
    void begin(std::uint8_t code)
    {
        RecvCount = 0;
        ReplyBuffer.clear();
        ExpectedCommand = code;
        gbWaiting = true;
        gbReplyOK = false;
    }
    // Empties the three upload collections.
    void clearUploadBuffers()
    {
        DataStream.clear();
        InfoBlockA0.clear();
        InfoBlockA1.clear();
    }
};
