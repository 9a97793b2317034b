/*
 * Looks up registered types, and the fields and operations inside one, by exact name or by a
 * component's runtime class. A failed lookup gives null, so callers must test the result.
 */
#include "platform/runtime/registry.h"

namespace platform {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operation) const {
    for (const OperationInfo& o : operations)
        if (o.name == operation) return &o;
    return nullptr;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    const TypeInfo* byShortName = nullptr;
    int shortMatches = 0;
    for (const auto& t : _types) {
        if (t->name == name) return t.get();
        if (t->shortName == name) {
            byShortName = t.get();
            ++shortMatches;
        }
    }
    // With A::Door and B::Door registered, shortMatches is 2, so "Door" finds nothing and the full
    // name is needed.
    return shortMatches == 1 ? byShortName : nullptr;
}

const TypeInfo* ComponentRegistry::TypeOf(const Component& component) const {
    auto it = _byType.find(std::type_index(typeid(component)));
    return it == _byType.end() ? nullptr : _types[it->second].get();
}

}  // namespace platform
