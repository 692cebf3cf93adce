#pragma once

#include <QCoreApplication>

namespace Tabulon {

// One instance of T for the process, made on first use. It is deleted by a post routine of the
// application object, so it goes while Qt is still whole (a QJSEngine deleted after the
// application crashes at exit).
template <typename T>
class Singleton
{
public:
    static T &instance()
    {
        if (!s_instance) {
            s_instance = new T;
            qAddPostRoutine(&Singleton::destroy);
        }
        return *s_instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static void destroy()
    {
        T *instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }
    static inline T *s_instance = nullptr;
};

} // namespace Tabulon
