// An array with explicit bounds, as the toolkit's callers declare them
// (DIM items$(0 TO 12)). Routines that work "from the lower bound to the upper
// bound" read lbound()/ubound(); an index outside the bounds is refused by at().
#pragma once
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace pc {

template <class T>
class Array {
public:
    Array() = default;
    Array(int lbound, int ubound) : lb_(lbound), v_(ubound >= lbound ? size_t(ubound - lbound + 1) : 0) {}
    // Elements from lbound upwards.
    Array(int lbound, std::initializer_list<T> init) : lb_(lbound), v_(init) {}

    int lbound() const { return lb_; }
    int ubound() const { return lb_ + int(v_.size()) - 1; }
    bool has(int i) const { return i >= lb_ && i <= ubound(); }
    size_t size() const { return v_.size(); }

    T& operator[](int i) { return v_[size_t(i - lb_)]; }
    const T& operator[](int i) const { return v_[size_t(i - lb_)]; }
    T& at(int i) {
        if (!has(i)) throw std::out_of_range("array index");
        return (*this)[i];
    }
    const T& at(int i) const {
        if (!has(i)) throw std::out_of_range("array index");
        return (*this)[i];
    }
    // The element, or a default value when the index is outside the bounds.
    T get(int i, T dflt = T{}) const { return has(i) ? (*this)[i] : dflt; }

private:
    int lb_ = 0;
    std::vector<T> v_;
};

}  // namespace pc
