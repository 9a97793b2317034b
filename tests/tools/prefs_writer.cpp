// Child process for the preference store's kill and concurrency tests: opens the store at FILE
// and sets PREFIX0, PREFIX1, ... (PREFIX "k" unless given) to ROUND * 1000000 + index, printing
// each index on its own line once its Set has returned, and pausing PAUSE microseconds (0 unless
// given) between Sets, until killed (or after 100000 keys, should nobody kill it). The store's
// warnings go to standard error.
#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: prefs_writer FILE ROUND [PREFIX [PAUSE]]\n";
        return 2;
    }
    platform::Log log(std::cerr);
    platform::PreferenceStore store = platform::PreferenceStore::Open(argv[1], log);
    const int round = std::atoi(argv[2]);
    const std::string prefix = argc >= 4 ? argv[3] : "k";
    const int pause = argc == 5 ? std::atoi(argv[4]) : 0;
    for (int index = 0; index < 100000; ++index) {
        store.SetInt(Kelvaro::PrefKeys::Indexed(prefix, index), round * 1000000 + index);
        // Flushed at once: an index the test has read is a Set that had returned.
        if (std::printf("%d\n", index) < 0 || std::fflush(stdout) != 0) return 1;
        if (pause > 0) ::usleep(static_cast<useconds_t>(pause));
    }
    return 0;
}
