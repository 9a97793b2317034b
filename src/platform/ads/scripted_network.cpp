/*
 * Acts as an ad network that follows a script, so what the game hears is set by the script and not
 * by chance. Parse turns each line into an answer applied at once, a timed event or a reaction to
 * an operation, and gives up on the whole script at the first bad line. At run time Tick queues
 * timed events as the clock reaches them, while Called records each request from the game and
 * queues its reactions. Both lead to Raise, which indexes the arguments without checks because
 * CheckEvent has already checked their number.
 */
#include "platform/ads/scripted_network.h"

#include "platform/ads/ad_settings.h"
#include "platform/base/read_file.h"
#include "platform/compat/charconv.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace platform::ads {

namespace {

struct EventSpec {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
};

// An error event takes CODE TEXT; an ad-info event an optional creative; "answer" a question and a flag.
constexpr EventSpec kEvents[] = {
    {"initialization-completed", 0, 0}, {"interstitial-ready", 0, 0},        {"interstitial-load-failed", 2, 2},
    {"interstitial-shown", 0, 0},       {"interstitial-show-failed", 2, 2}, {"interstitial-clicked", 0, 0},
    {"interstitial-opened", 0, 0},      {"interstitial-closed", 0, 0},      {"banner-loaded", 0, 1},
    {"banner-load-failed", 2, 2},       {"banner-clicked", 0, 1},           {"banner-screen-presented", 0, 1},
    {"banner-screen-dismissed", 0, 1},  {"banner-left-application", 0, 1}, {"rewarded-opened", 0, 0},
    {"rewarded-clicked", 0, 0},         {"rewarded-closed", 0, 0},          {"rewarded-availability-changed", 1, 1},
    {"rewarded-started", 0, 0},         {"rewarded-ended", 0, 0},           {"rewarded-rewarded", 0, 0},
    {"rewarded-show-failed", 2, 2},     {"answer", 2, 2},
};

// These must match the names the methods below pass to Called; a reaction to a name that differs
// would never run.
constexpr const char* kOperations[] = {
    "initialize",  "validate-integration", "load-interstitial", "show-interstitial", "show-rewarded-video",
    "load-banner", "display-banner",       "hide-banner",       "destroy-banner",    "application-pause",
};

const RewardPlacement kPlacement{"DefaultRewardedVideo", "Unlock", 1};

// Words separated by blanks; "double quotes" keep blanks (and may be empty).
std::optional<std::vector<std::string>> Split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // Starts a comment only where a word would begin: a#b stays one word, and a # inside
        // quotes is kept.
        if (line[i] == '#') break;
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            // No value means a broken line, while a blank or comment line gives an empty list,
            // which Parse skips.
            if (end == std::string::npos) return std::nullopt;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A quote inside a word has no special meaning, so a"b c" gives the two words a"b and c".
        // Only a word that begins with a quote can hold blanks.
        const std::size_t end = line.find_first_of(" \t", i);
        words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return words;
}

// A time or a delay: "nan" would stop every later timed event and reach the sort of due events.
std::optional<double> Number(const std::string& word) {
    double value = 0.0;
    const auto r = compat::FromChars(word.data(), word.data() + word.size(), value);
    // The whole word has to be a number, so 2s is refused. The range is tested as a negated
    // "inside" because every comparison with nan is false, which makes nan fail here too.
    if (r.ec != std::errc{} || r.ptr != word.data() + word.size() || !(value >= 0.0 && value <= ScriptedNetwork::kMaxSeconds))
        return std::nullopt;
    return value;
}

bool IsFlag(const std::string& word) { return word == "true" || word == "false"; }

// Checks an event's name and arguments; empty when it is fine.
std::string CheckEvent(const std::string& name, const std::vector<std::string>& args) {
    const auto spec = std::find_if(std::begin(kEvents), std::end(kEvents), [&](const EventSpec& s) { return name == s.name; });
    if (spec == std::end(kEvents)) return "unknown event \"" + name + "\"";
    // The count is checked first, since the tests below index the arguments directly.
    if (args.size() < spec->minArgs || args.size() > spec->maxArgs) return "wrong number of arguments for " + name;
    // Apart from answer, the events that need two arguments are the error events, whose first is a
    // code.
    if (spec->minArgs == 2 && name != "answer") {
        std::int32_t code = 0;
        if (std::from_chars(args[0].data(), args[0].data() + args[0].size(), code).ptr != args[0].data() + args[0].size())
            return "expected an error code, not \"" + args[0] + "\"";
    }
    if (name == "answer" && ((args[0] != "interstitial-ready" && args[0] != "rewarded-available") || !IsFlag(args[1])))
        return "expected answer interstitial-ready|rewarded-available true|false";
    if (name == "rewarded-availability-changed" && !IsFlag(args[0])) return "expected true or false";
    return {};
}

AdError ErrorOf(const std::vector<std::string>& args) {
    std::int32_t code = 0;
    std::from_chars(args[0].data(), args[0].data() + args[0].size(), code);
    return {code, args[1]};
}

OptionalAdInfo InfoOf(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    return AdInfo{"scripted", "banner", args[0]};
}

}  // namespace

std::unique_ptr<ScriptedNetwork> ScriptedNetwork::Parse(const std::string& text, const std::string& fileName,
                                                        std::string& error) {
    std::unique_ptr<ScriptedNetwork> made(new ScriptedNetwork());
    ScriptedNetwork& network = *made;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Gives the message as file:line: reason, with the line counted from 1, and returns the null
    // network that ends the parse.
    const auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(number) + ": " + why;
        return std::unique_ptr<ScriptedNetwork>{};
    };
    while (std::getline(in, line)) {
        ++number;
        const auto words = Split(line);
        if (!words) return fail("a quote is not closed");
        if (words->empty()) continue;
        const std::string& verb = (*words)[0];
        std::size_t first = 0;  // where the event begins
        double when = 0.0;
        std::string operation;
        if (verb == "answer") {
            first = 0;
        } else if (verb == "at" || verb == "on") {
            // In "at 3 interstitial-ready" the time is word 1 and the event begins at word 2. In
            // "on load-banner 0.5 banner-loaded" the operation is word 1, the time word 2 and the
            // event word 3. For answer the verb is itself the event's name, so the event begins at
            // word 0.
            const std::size_t timeAt = verb == "at" ? 1 : 2;
            if (words->size() <= timeAt + 1) return fail("expected " + verb + (verb == "at" ? " T EVENT" : " OPERATION D EVENT"));
            if (verb == "on") {
                operation = (*words)[1];
                if (std::find_if(std::begin(kOperations), std::end(kOperations),
                                 [&](const char* o) { return operation == o; }) == std::end(kOperations))
                    return fail("unknown operation \"" + operation + "\"");
            }
            const auto time = Number((*words)[timeAt]);
            if (!time) return fail("expected a time in seconds, at most a year, not \"" + (*words)[timeAt] + "\"");
            when = *time;
            first = timeAt + 1;
        } else {
            return fail("expected answer, at or on, not \"" + verb + "\"");
        }
        Event event{(*words)[first], {words->begin() + static_cast<std::ptrdiff_t>(first) + 1, words->end()}};
        if (const std::string why = CheckEvent(event.name, event.args); !why.empty()) return fail(why);
        // A plain answer line takes effect during parsing, so it holds before the game asks
        // anything, and the last such line wins. To change an answer later, the script puts it
        // behind at or on.
        if (verb == "answer") network.Raise(event);
        else if (verb == "at") network._timed.push_back({when, std::move(event)});
        else network._reactions.push_back({operation, when, std::move(event)});
    }
    // Tick walks this list once from the front, so it has to be in time order whatever the order
    // in the file. A stable sort keeps events of the same time in the order they were written.
    std::stable_sort(network._timed.begin(), network._timed.end(),
                     [](const Timed& a, const Timed& b) { return a.time < b.time; });
    return made;
}

std::unique_ptr<ScriptedNetwork> ScriptedNetwork::Load(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!ReadSmallFile(file, kMaxScriptBytes, text, error)) {
        // The reason left by the failed read is worked into the new message before it is
        // overwritten.
        error = file.string() + ": cannot open the ad network script (" + error + ")";
        return nullptr;
    }
    return Parse(text, file.string(), error);
}

void ScriptedNetwork::Raise(const Event& e) {
    AdEvents& ev = events();
    // An answer only sets a flag and tells no listener, and an availability event only tells
    // listeners and sets no flag. A script that wants both has to say both. An event added to
    // kEvents also needs a branch here, or it would pass the check and do nothing.
    const auto& a = e.args;
    if (e.name == "answer") {
        (a[0] == "interstitial-ready" ? _interstitialReady : _rewardedAvailable) = a[1] == "true";
    } else if (e.name == "initialization-completed") ev.initializationCompleted.Raise();
    else if (e.name == "interstitial-ready") ev.interstitialReady.Raise();
    else if (e.name == "interstitial-load-failed") ev.interstitialLoadFailed.Raise(ErrorOf(a));
    else if (e.name == "interstitial-shown") ev.interstitialShown.Raise();
    else if (e.name == "interstitial-show-failed") ev.interstitialShowFailed.Raise(ErrorOf(a));
    else if (e.name == "interstitial-clicked") ev.interstitialClicked.Raise();
    else if (e.name == "interstitial-opened") ev.interstitialOpened.Raise();
    else if (e.name == "interstitial-closed") ev.interstitialClosed.Raise();
    else if (e.name == "banner-loaded") ev.bannerLoaded.Raise(InfoOf(a));
    else if (e.name == "banner-load-failed") ev.bannerLoadFailed.Raise(ErrorOf(a));
    else if (e.name == "banner-clicked") ev.bannerClicked.Raise(InfoOf(a));
    else if (e.name == "banner-screen-presented") ev.bannerScreenPresented.Raise(InfoOf(a));
    else if (e.name == "banner-screen-dismissed") ev.bannerScreenDismissed.Raise(InfoOf(a));
    else if (e.name == "banner-left-application") ev.bannerLeftApplication.Raise(InfoOf(a));
    else if (e.name == "rewarded-opened") ev.rewardedOpened.Raise();
    else if (e.name == "rewarded-clicked") ev.rewardedClicked.Raise(kPlacement);
    else if (e.name == "rewarded-closed") ev.rewardedClosed.Raise();
    else if (e.name == "rewarded-availability-changed") ev.rewardedAvailabilityChanged.Raise(a[0] == "true");
    else if (e.name == "rewarded-started") ev.rewardedStarted.Raise();
    else if (e.name == "rewarded-ended") ev.rewardedEnded.Raise();
    else if (e.name == "rewarded-rewarded") ev.rewardedRewarded.Raise(kPlacement);
    else if (e.name == "rewarded-show-failed") ev.rewardedShowFailed.Raise(ErrorOf(a));
}

void ScriptedNetwork::Tick() {
    // The small allowance covers a clock summed from frame steps: ten steps of 0.1 add up to
    // 0.9999999999999999, and an event at 1 is still due then. The loop takes all events that are
    // due, so a long frame skips none.
    while (_nextTimed < _timed.size() && _timed[_nextTimed].time <= clock() + 1e-9) {
        // Copied so that the queued callback owns its event and does not refer back into the list.
        const Event event = _timed[_nextTimed++].event;
        Queue(0.0, [this, event] { Raise(event); });
    }
}

void ScriptedNetwork::Called(const std::string& operation, const std::string& args) {
    _calls.push_back(args.empty() ? operation : operation + " " + args);
    // Reactions are not used up: each call of the operation queues all of its reactions again,
    // with their own delays. Only the operation's name is compared, so the arguments are recorded
    // but cannot select a reaction.
    for (const Reaction& r : _reactions)
        if (r.operation == operation) Queue(r.delay, [this, event = r.event] { Raise(event); });
}

void ScriptedNetwork::Initialize(std::string_view appKey, const std::vector<std::string>& adUnits) {
    std::string units;
    for (const std::string& u : adUnits) units += (units.empty() ? "" : ",") + u;
    // Records whether the key is well formed, not the key itself. A malformed key does not stop
    // the script's reactions, whereas the house network then stays silent.
    Called("initialize", std::string(IsValidAppKey(appKey) ? "key-valid " : "key-malformed ") + units);
}

void ScriptedNetwork::ValidateIntegration() { Called("validate-integration"); }
void ScriptedNetwork::LoadInterstitial() { Called("load-interstitial"); }
// The script alone decides this: neither loading nor showing an interstitial changes the flag, and
// the same goes for rewarded videos below.
bool ScriptedNetwork::IsInterstitialReady() const { return _interstitialReady; }
void ScriptedNetwork::ShowInterstitial() { Called("show-interstitial"); }
bool ScriptedNetwork::IsRewardedVideoAvailable() const { return _rewardedAvailable; }
void ScriptedNetwork::ShowRewardedVideo() { Called("show-rewarded-video"); }

void ScriptedNetwork::LoadBanner(BannerSize size, BannerPosition position, std::optional<std::string> placement) {
    // Recorded as size, place and placement, with "none" when no placement is given.
    Called("load-banner", std::to_string(size.width) + "x" + std::to_string(size.height) +
                              (position == BannerPosition::Top ? " top " : " bottom ") + placement.value_or("none"));
}

void ScriptedNetwork::DisplayBanner() {
    // Set whether or not the script has reported a loaded banner; it follows the game's calls, not
    // the events.
    _bannerVisible = true;
    Called("display-banner");
}

void ScriptedNetwork::HideBanner() {
    _bannerVisible = false;
    Called("hide-banner");
}

void ScriptedNetwork::DestroyBanner() {
    _bannerVisible = false;
    Called("destroy-banner");
}

void ScriptedNetwork::OnApplicationPause(bool paused) {
    SetPaused(paused);
    // A reaction to application-pause runs on pausing and on resuming alike, since true or false
    // is only part of the record.
    Called("application-pause", paused ? "true" : "false");
}

}  // namespace platform::ads
