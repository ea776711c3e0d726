#pragma once
// One registry per kind of object: number -> object. Internal to the toolkit layer.
#include <map>
#include <utility>

namespace platform {

template <class Object>
class Registry {
public:
    using Releaser = void (*)(Object&);
    explicit Registry(Releaser release) : release_(release) {}
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The caller releases the number first, so that two objects of a kind never share it.
    Object& Put(int number, Object object) {
        Release(number);
        return objects_.insert_or_assign(number, std::move(object)).first->second;
    }

    Object* Find(int number) {
        auto it = objects_.find(number);
        return it == objects_.end() ? nullptr : &it->second;
    }

    void Release(int number) {
        auto it = objects_.find(number);
        if (it == objects_.end()) return;
        Object object = std::move(it->second);
        objects_.erase(it);
        release_(object);
    }

    void ReleaseAll() {
        while (!objects_.empty()) Release(objects_.rbegin()->first);
    }

    template <class Visit>
    void ForEach(Visit visit) {
        for (auto& [number, object] : objects_) visit(number, object);
    }

private:
    std::map<int, Object> objects_;
    Releaser release_;
};

}  // namespace platform
