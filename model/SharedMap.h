// An ordered map whose copies share their nodes until one of them is written:
// the build state is copied for every feature (snapshot, cache entry, the copy
// kept in case the feature fails), and most of those copies are never changed.
//
// It reads like std::map. Every non-const member detaches first, so a write
// never shows in another copy; non-const iteration counts as a write, so code
// that only reads should do so through a const reference. An iterator or a
// reference taken before a copy is made must not be written through after it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace tvk::model {

template <class Key, class T>
class SharedMap {
 public:
  using map_type = std::map<Key, T>;
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename map_type::value_type;
  using size_type = typename map_type::size_type;
  using iterator = typename map_type::iterator;
  using const_iterator = typename map_type::const_iterator;
  using reverse_iterator = typename map_type::reverse_iterator;
  using const_reverse_iterator = typename map_type::const_reverse_iterator;

  SharedMap() = default;
  SharedMap(std::initializer_list<value_type> values) : d_(std::make_shared<map_type>(values)) {}
  SharedMap(map_type values)
      : d_(std::make_shared<map_type>(std::move(values))) {}  // NOLINT: a plain map converts

  // Readers: never copy.
  const map_type& map() const { return d_ ? *d_ : none(); }
  operator const map_type&() const { return map(); }  // NOLINT: reads like the map it wraps
  size_type size() const { return d_ ? d_->size() : 0; }
  bool empty() const { return !d_ || d_->empty(); }
  size_type count(const Key& key) const { return d_ ? d_->count(key) : 0; }
  bool contains(const Key& key) const { return d_ && d_->count(key) != 0; }
  const T& at(const Key& key) const { return map().at(key); }
  const_iterator find(const Key& key) const { return map().find(key); }
  const_iterator lower_bound(const Key& key) const { return map().lower_bound(key); }
  const_iterator upper_bound(const Key& key) const { return map().upper_bound(key); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  const_iterator cbegin() const { return map().cbegin(); }
  const_iterator cend() const { return map().cend(); }
  const_reverse_iterator rbegin() const { return map().rbegin(); }
  const_reverse_iterator rend() const { return map().rend(); }
  // Whether both hold the very same nodes, for tests of the sharing.
  bool sharesWith(const SharedMap& other) const { return d_ && d_ == other.d_; }

  // Writers: detach first.
  map_type& edit() {
    if (!d_)
      d_ = std::make_shared<map_type>();
    else if (d_.use_count() > 1)
      d_ = std::make_shared<map_type>(*d_);
    return *d_;
  }
  T& at(const Key& key) { return edit().at(key); }
  T& operator[](const Key& key) { return edit()[key]; }
  iterator find(const Key& key) { return edit().find(key); }
  iterator lower_bound(const Key& key) { return edit().lower_bound(key); }
  iterator upper_bound(const Key& key) { return edit().upper_bound(key); }
  iterator begin() { return edit().begin(); }
  iterator end() { return edit().end(); }
  reverse_iterator rbegin() { return edit().rbegin(); }
  reverse_iterator rend() { return edit().rend(); }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return edit().emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    return edit().try_emplace(key, std::forward<Args>(args)...);
  }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value) {
    return edit().insert_or_assign(key, std::forward<V>(value));
  }
  std::pair<iterator, bool> insert(const value_type& value) { return edit().insert(value); }
  std::pair<iterator, bool> insert(value_type&& value) { return edit().insert(std::move(value)); }
  size_type erase(const Key& key) {
    if (!count(key)) return 0;  // nothing to remove needs no copy of its own
    return edit().erase(key);
  }
  iterator erase(iterator position) { return eraseAt(position); }
  iterator erase(const_iterator position) { return eraseAt(position); }
  void clear() { d_.reset(); }

  friend bool operator==(const SharedMap& a, const SharedMap& b) {
    return a.d_ == b.d_ || a.map() == b.map();
  }

 private:
  // An iterator from a reader of a shared map points into the nodes the other
  // copies keep, so it is found again by its key in the detached ones.
  iterator eraseAt(const_iterator position) {
    if (d_.use_count() == 1) return d_->erase(position);
    const Key key = position->first;
    map_type& own = edit();
    return own.erase(own.find(key));
  }

  static const map_type& none() {
    static const map_type none;
    return none;
  }

  std::shared_ptr<map_type> d_;  // null: empty
};

}  // namespace tvk::model
