#pragma once
// A stand-in yt-dlp: a shell script the test writes, which notes each argument it got on a line
// of its own and its working folder, then does what the test says (print canned lines, stall,
// fail). The yt-dlp path points at it while the object lives.
#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace onlinetest {

class YtdlpStandIn {
public:
    // body: shell commands run after the arguments are noted.
    explicit YtdlpStandIn(const std::string& body);
    ~YtdlpStandIn();
    // The arguments of the last run, in order; empty when it never ran.
    std::vector<std::string> Arguments() const;
    std::string WorkingFolder() const;
    const TempFolder& Folder() const { return folder_; }

private:
    TempFolder folder_;
};

} // namespace onlinetest
