/* Fuzzes the host's turning of DOS lines into shell lines: any template text
 * around any span, into a roomy or a tight buffer; what comes out is one of
 * the kinds, within its buffer, and reads back through the shell scanner. */
#include <string.h>

#include <string>

#include "machine/host/command.h"
#include "machine/host/shellscan.h"
#include "tests/fuzz/support/fuzz.h"

enum { header = 3 };             /* span offset, span length, buffer size */

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < header)
        return 0;
    fuzzreset();
    std::string line((const char *)data + header, size - header);
    line = line.substr(0, strnlen(line.c_str(), line.size()));
    int spanoff = data[0] % (commandlinemax + 2), spanlen = data[1] % (commandlinemax + 2);
    static char out[commandshellsize + 1];
    size_t outsize = data[2] < 128 ? commandshellsize : data[2];
    memset(out, 'x', sizeof out);
    for (int script = 0; script < 2; script++) {
        int kind = script ? commandscript(line.c_str(), spanoff, spanlen, out, outsize)
                          : commandtranslate(line.c_str(), spanoff, spanlen, out, outsize);
        if (kind != commandgone && kind != commandrefused && kind != commandnothing &&
            kind != commandshell && kind != commandshow)
            fuzzfail("a kind of translation that does not exist");
        if (script && kind == commandshow)
            fuzzfail("a script line left to the host to show");
        if (kind == commandshell || kind == commandshow) {
            size_t n = strnlen(out, outsize);
            if (n == outsize)
                fuzzfail("a translated line without its end within the buffer");
            shell_scan s;
            shellscanstart(&s);
            for (int i = 0; i < (int)n;)
                i += shellscanstep(&s, out, i, (int)n);
        }
    }
    return 0;
}
