#pragma once
// A two-way binding of a row control: the getter says what the control shows,
// the setter asks for a change. The control shows the getter's answer after
// the setter ran, so a setter that refuses leaves the control where it was.
#include <functional>

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};
