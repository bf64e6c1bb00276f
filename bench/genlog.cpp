// kelvane-genlog: writes a synthetic site polling log for benchmarks, examples and fuzz seeds.
//
// The output imitates the communications program's log: one block of lines per polling attempt,
// opened by a site header line, followed by dialling noise, link errors, the time online and the
// alarms and trips the site's units reported. The same options and seed always give the same bytes.
// Standard library only, so it builds anywhere the core builds; the pieces are in genlog/.

#include <cstdio>

#include "genlog/GenLogGenerator.h"
#include "genlog/GenLogOptions.h"
#include "genlog/GenLogOutput.h"

int main(int argc, char** argv) {
    using namespace kelvane::genlog;
    const Options options = ParseOptions(argc, argv);
    std::FILE* file = stdout;
    if (!options.output.empty()) {
        file = std::fopen(options.output.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "kelvane-genlog: cannot write %s\n", options.output.c_str());
            return 1;
        }
    }
    Output out(file, options.crlf);
    Generator(options, out).Run();
    bool ok = out.Flush();
    if (file != stdout) {
        ok = std::fclose(file) == 0 && ok;
    } else {
        ok = std::fflush(file) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "kelvane-genlog: write error on %s\n",
                     options.output.empty() ? "standard output" : options.output.c_str());
        return 1;
    }
    return 0;
}
