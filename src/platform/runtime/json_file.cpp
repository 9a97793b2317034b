#include "platform/runtime/json_file.h"

#include "platform/base/read_file.h"

#include <variant>

#include "platform/system/system.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Builds the document as nlohmann's own parser would, but knows where it is: it refuses to
// go deeper than the limit and names the JSON path of a value it cannot take (1e400).
class Builder final : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference to the file name and a pointer to the error list, so both must outlive the
    // builder.
    Builder(const std::string& file, std::vector<std::string>& errors) : _file(file), _errors(&errors) {}

    Json root;

    bool null() override { return Value(nullptr); }
    bool boolean(bool v) override { return Value(v); }
    bool number_integer(number_integer_t v) override { return Value(v); }
    bool number_unsigned(number_unsigned_t v) override { return Value(v); }
    bool number_float(number_float_t v, const string_t&) override { return Value(v); }
    bool string(string_t& v) override { return Value(std::move(v)); }
    bool binary(binary_t& v) override { return Value(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool key(string_t& k) override {
        // The key waits here for its value: Place stores the value under it, and Path names it if
        // reading that value fails.
        _open.back().key = std::move(k);
        _open.back().hasKey = true;
        return true;
    }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        // nlohmann reports a number beyond double range this way (not as a parse error).
        if (e.id == 406) Fail("the number " + token + " does not fit a double");
        else Fail(e.what());
        return false;
    }

private:
    // `value` points into the tree below `root`. It stays valid because a parent gains no new
    // element until the child is closed and its level popped.
    struct Level {
        Json* value;
        std::string key;  // objects: the key of the member being read
        bool hasKey = false;
    };

    Json* Place(Json&& v) {
        if (_open.empty()) {
            root = std::move(v);
            return &root;
        }
        Level& at = _open.back();
        if (at.value->is_array()) {
            at.value->push_back(std::move(v));
            return &at.value->back();
        }
        // A repeated key finds the existing slot and overwrites it, so {"a":1,"a":2} yields 2.
        Json& slot = (*at.value)[at.key];
        slot = std::move(v);
        return &slot;
    }
    bool Value(Json&& v) {
        Place(std::move(v));
        MemberDone();
        return true;
    }
    // Past a member of an object, a problem is no longer at its key.
    void MemberDone() {
        if (!_open.empty()) _open.back().hasKey = false;
    }
    bool Open(Json&& container) {
        // Checked before the container is stored: 200 may be open at once and the 201st is
        // refused, while the parent's key or size still gives its path.
        if (_open.size() >= kMaxJsonDepth) {
            Fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " arrays and objects");
            return false;
        }
        // Place runs first, as an argument, while the parent is still the innermost level; only
        // then does the new container take that role.
        _open.push_back({Place(std::move(container)), {}, false});
        return true;
    }
    bool Close() {
        // Pop before MemberDone, so that the key cleared is the parent's: the closed container was
        // the value of that member.
        _open.pop_back();
        MemberDone();
        return true;
    }
    // The path of the value being read when the problem showed.
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < _open.size(); ++i) {
            const Level& o = _open[i];
            // An open container's last element is the child being read; the innermost one's
            // next element is the value that failed.
            const bool innermost = i + 1 == _open.size();
            // For {"a":[1,1e400]} the object gives "/a" and the innermost array, holding one
            // element, gives "/1". In [[1],[2,1e400]] the outer array already holds the open
            // child, so its size 2 less 1 gives "/1/1".
            if (o.value->is_array()) path.append("/").append(std::to_string(o.value->size() - (innermost ? 0 : 1)));
            else if (o.hasKey) path.append("/").append(o.key);
        }
        return path.empty() ? "/" : path;
    }
    void Fail(const std::string& message) {
        std::string line = _file;
        line.append(": ").append(Path()).append(": ").append(message);
        _errors->push_back(std::move(line));
    }

    const std::string& _file;
    std::vector<std::string>* _errors;
    std::vector<Level> _open;
};

}  // namespace

std::optional<Json> ParseJsonText(std::string_view text, const std::string& file, std::vector<std::string>& errors) {
    if (text.size() > kMaxJsonFileBytes) {
        errors.push_back(file + ": /: larger than " + std::to_string(kMaxJsonFileBytes) + " bytes");
        return std::nullopt;
    }
    Builder builder(file, errors);
    // No message is added here, as the builder has already recorded one. Parsing is strict by
    // default, so text after the document fails too.
    if (!Json::sax_parse(text, &builder)) return std::nullopt;
    return std::move(builder.root);
}

namespace {

using Reader = bool (*)(const std::filesystem::path&, std::size_t, std::string&, std::string&);

std::optional<Json> ReadJson(Reader read, const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string text;
    std::string error;
    if (!read(file, kMaxJsonFileBytes, text, error)) {
        errors.push_back(file.string() + ": /: " + error);
        return std::nullopt;
    }
    return ParseJsonText(text, file.string(), errors);
}

}  // namespace

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    return ReadJson(&ReadSmallFile, file, errors);
}

std::optional<Json> ReadJsonAsset(const std::filesystem::path& file, std::vector<std::string>& errors) {
    return ReadJson(&sys::ReadAsset, file, errors);
}

}  // namespace platform
