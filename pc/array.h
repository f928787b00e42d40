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

// A two-dimensional array with explicit bounds in both dimensions, as in
// DIM cells$(1 TO 50, 1 TO 8). Elements are indexed (row, column); has()
// tells whether both indices lie inside their bounds, and get() reads a
// default outside them, so a routine never touches a cell that is not there.
template <class T>
class Array2 {
public:
    Array2() = default;
    Array2(int lbound1, int ubound1, int lbound2, int ubound2)
        : lb1_(lbound1), ub1_(ubound1 >= lbound1 ? ubound1 : lbound1 - 1), lb2_(lbound2),
          ub2_(ubound2 >= lbound2 ? ubound2 : lbound2 - 1),
          v_(size_t(ub1_ - lb1_ + 1) * size_t(ub2_ - lb2_ + 1)) {}

    // Bounds of dimension 1 (rows) or 2 (columns).
    int lbound(int dim) const { return dim == 1 ? lb1_ : lb2_; }
    int ubound(int dim) const { return dim == 1 ? ub1_ : ub2_; }
    bool has(int i, int j) const { return i >= lb1_ && i <= ub1_ && j >= lb2_ && j <= ub2_; }
    size_t size() const { return v_.size(); }

    T& operator()(int i, int j) { return v_[index(i, j)]; }
    const T& operator()(int i, int j) const { return v_[index(i, j)]; }
    T& at(int i, int j) {
        if (!has(i, j)) throw std::out_of_range("array index");
        return (*this)(i, j);
    }
    const T& at(int i, int j) const {
        if (!has(i, j)) throw std::out_of_range("array index");
        return (*this)(i, j);
    }
    // The element, or a default value when either index is outside its bounds.
    T get(int i, int j, T dflt = T{}) const { return has(i, j) ? (*this)(i, j) : dflt; }

private:
    size_t index(int i, int j) const { return size_t(i - lb1_) * size_t(ub2_ - lb2_ + 1) + size_t(j - lb2_); }
    int lb1_ = 0, ub1_ = -1, lb2_ = 0, ub2_ = -1;
    std::vector<T> v_;
};

}  // namespace pc
