// An object reference that creates its object on first use (the "As New" declaration).
#pragma once

#include <memory>

namespace rt {

template<class T> class AutoNew
{
public:
    AutoNew() = default;
    AutoNew(std::shared_ptr<T> p)
        : m_p(std::move(p))
    {
    }

    T *operator->() const { return &get(); }
    T &operator*() const { return get(); }
    T &get() const
    {
        if (!m_p) {
            // Classes that are only made through a factory (T::create()) are made by it.
            if constexpr (requires { T::create(); })
                m_p = T::create();
            else
                m_p = std::make_shared<T>();
        }
        return *m_p;
    }
    // The shared reference (created when there is none).
    const std::shared_ptr<T> &ptr() const
    {
        get();
        return m_p;
    }
    // True when an object exists (does not create one).
    bool exists() const { return bool(m_p); }
    void reset(std::shared_ptr<T> p = {}) { m_p = std::move(p); }

private:
    mutable std::shared_ptr<T> m_p;
};

} // namespace rt
