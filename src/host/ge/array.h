// AcArray: the host's growable array (AcGePoint3dArray, AcDbObjectIdArray ...).
// A thin layer over std::vector with the host's method names.
#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

template <typename T>
class AcArray {
 public:
  AcArray() = default;
  AcArray(std::initializer_list<T> init) : mItems(init) {}
  explicit AcArray(std::vector<T> v) : mItems(std::move(v)) {}

  int length() const { return static_cast<int>(mItems.size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return mItems.empty(); }
  AcArray& append(const T& v) { mItems.push_back(v); return *this; }
  AcArray& append(const AcArray& other) {
    mItems.insert(mItems.end(), other.mItems.begin(), other.mItems.end());
    return *this;
  }
  AcArray& insertAt(int i, const T& v) { mItems.insert(mItems.begin() + i, v); return *this; }
  AcArray& removeAt(int i) { mItems.erase(mItems.begin() + i); return *this; }
  AcArray& removeFirst() { return removeAt(0); }
  AcArray& removeLast() { mItems.pop_back(); return *this; }
  AcArray& setLogicalLength(int n) { mItems.resize(static_cast<size_t>(n)); return *this; }
  // Room for n items without growing (never less than held).
  AcArray& setPhysicalLength(int n) {
    mItems.reserve(std::max(static_cast<size_t>(std::max(n, 0)), mItems.size()));
    return *this;
  }
  AcArray& removeAll() { mItems.clear(); return *this; }
  AcArray& reverse() { std::reverse(mItems.begin(), mItems.end()); return *this; }
  bool contains(const T& v) const { return std::find(mItems.begin(), mItems.end(), v) != mItems.end(); }
  int find(const T& v) const {
    auto it = std::find(mItems.begin(), mItems.end(), v);
    return it == mItems.end() ? -1 : static_cast<int>(it - mItems.begin());
  }
  bool remove(const T& v) {
    auto it = std::find(mItems.begin(), mItems.end(), v);
    if (it == mItems.end()) return false;
    mItems.erase(it);
    return true;
  }
  T& at(int i) { return mItems[static_cast<size_t>(i)]; }
  const T& at(int i) const { return mItems[static_cast<size_t>(i)]; }
  T& operator[](int i) { return at(i); }
  const T& operator[](int i) const { return at(i); }
  T& first() { return mItems.front(); }
  const T& first() const { return mItems.front(); }
  T& last() { return mItems.back(); }
  const T& last() const { return mItems.back(); }

  auto begin() { return mItems.begin(); }
  auto end() { return mItems.end(); }
  auto begin() const { return mItems.begin(); }
  auto end() const { return mItems.end(); }
  std::vector<T>& vec() { return mItems; }
  const std::vector<T>& vec() const { return mItems; }
  bool operator==(const AcArray&) const = default;

 private:
  std::vector<T> mItems;
};
