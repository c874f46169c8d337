#pragma once
// A reference-counted guard that frees the objects it holds when its last
// reference goes: `auto guard = AutoFree(list, query);` frees both at the end
// of the scope, or later while a copy of the guard is kept.

#include <QtCore/QList>

#include <memory>
#include <vector>

class TqzAutoFree
{
public:
    template <class... T>
    explicit TqzAutoFree(T *...objects)
    {
        (hold(objects), ...);
    }
    template <class T>
    explicit TqzAutoFree(const QList<T *> &objects)
    {
        for (T *object : objects)
            hold(object);
    }
    TqzAutoFree(const TqzAutoFree &) = delete;
    TqzAutoFree &operator=(const TqzAutoFree &) = delete;
    // Frees the held objects in the order they were given.
    ~TqzAutoFree();

private:
    using Owned = std::unique_ptr<void, void (*)(void *)>;
    template <class T>
    void hold(T *object)
    {
        m_objects.emplace_back(object, [](void *p) { delete static_cast<T *>(p); });
    }
    std::vector<Owned> m_objects;
};

using IqzAutoFree = std::shared_ptr<TqzAutoFree>;

// A new guard for the objects, as a shared reference.
template <class... T>
[[nodiscard]] IqzAutoFree AutoFree(T *...objects)
{
    return std::make_shared<TqzAutoFree>(objects...);
}
template <class T>
[[nodiscard]] IqzAutoFree AutoFree(const QList<T *> &objects)
{
    return std::make_shared<TqzAutoFree>(objects);
}
