#pragma once
// The platform log: diagnostic lines as "[info] TEXT" and "[warning] TEXT".
#include <iosfwd>
#include <string_view>

namespace platform {

class Log {
public:
    // Lines go to `out` (standard output in the game; a string stream in tests).
    explicit Log(std::ostream& out);

    void Info(std::string_view text);
    void Warning(std::string_view text);

private:
    std::ostream* _out;
};

}  // namespace platform
