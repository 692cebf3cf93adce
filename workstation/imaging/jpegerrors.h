#pragma once
// libjpeg's error handling for the page codecs: fatal errors call error_exit, which must not return,
// so it jumps back to the frame that set up the jump; warnings (damaged data libjpeg worked around)
// are noted, so that the caller can refuse such a file. One Trouble may serve several codec objects
// that run in the same frame. Strict managers (installStrict) jump back at the first warning too,
// so that libjpeg never goes on to fill in what it could not decode.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace JpegErrors {

struct Trouble
{
    std::jmp_buf jump;
    bool warned = false;
    // Of a strict manager: what libjpeg said last.
    char message[JMSG_LENGTH_MAX] = {};
};

struct Manager
{
    jpeg_error_mgr base;
    Trouble *trouble = nullptr;
};

inline void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Manager *>(info->err)->trouble->jump, 1);
}

inline void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<Manager *>(info->err)->trouble->warned = true;
}

inline void onOutput(j_common_ptr) {}

inline void onStrictError(j_common_ptr info)
{
    Trouble *trouble = reinterpret_cast<Manager *>(info->err)->trouble;
    info->err->format_message(info, trouble->message);
    std::longjmp(trouble->jump, 1);
}

inline void onStrictMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    reinterpret_cast<Manager *>(info->err)->trouble->warned = true;
    onStrictError(info);
}

inline jpeg_error_mgr *install(Manager &errors, Trouble &trouble)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = onOutput;
    errors.trouble = &trouble;
    return &errors.base;
}

inline jpeg_error_mgr *installStrict(Manager &errors, Trouble &trouble)
{
    install(errors, trouble);
    errors.base.error_exit = onStrictError;
    errors.base.emit_message = onStrictMessage;
    return &errors.base;
}

} // namespace JpegErrors
