// An ordered map whose copies share their nodes until one of them is written:
// the build state is copied for every feature (snapshot, cache entry, the copy
// kept in case the feature fails), and most of those copies are never changed.
//
// It is a balanced search tree whose nodes are shared between copies. A write
// copies only the nodes on the path to the entry it touches, so adding a body
// to a state that shares its map with a thousand snapshots costs O(log n), not
// O(n).
//
// It reads like std::map. Every non-const member unshares what it may write
// first, so a write never shows in another copy; a non-const iterator unshares
// each node it reaches, so code that only reads should do so through a const
// reference. An iterator or a reference taken before a copy is made must not
// be written through after it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tvk::model {

// What code did with the entries of one map while a log was attached: the
// keys it looked up or wrote (present or not), or `all` when it reached
// beyond single keys (iterated, asked for the size, copied or replaced the
// map). Recompute attaches one per map around an executor, so that a cached
// result can stand wherever those entries are unchanged.
template <class Key>
struct MapReads {
  bool all = false;
  std::vector<Key> keys;
};

template <class Key, class T>
class SharedMap {
  struct Node;
  using Link = std::shared_ptr<Node>;

  struct Node {
    template <class... Args>
    explicit Node(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...) {}
    Node(const Node&) = default;
    std::pair<const Key, T> value;
    Link left, right;
    int height = 1;
  };

  // A balanced tree of n nodes is at most 1.44·log2(n + 2) high: 48 covers
  // far more entries than memory holds.
  static constexpr int kMaxDepth = 48;

  template <bool Writable>
  class Iter {
    using NodePtr = std::conditional_t<Writable, Node*, const Node*>;
    using Owner = std::conditional_t<Writable, SharedMap*, const SharedMap*>;

   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::pair<const Key, T>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Writable, value_type&, const value_type&>;
    using pointer = std::conditional_t<Writable, value_type*, const value_type*>;

    Iter() = default;
    template <bool W = Writable, class = std::enable_if_t<!W>>
    Iter(const Iter<true>& other) : owner_(other.owner_), depth_(other.depth_) {  // NOLINT: as std::map's
      std::copy_n(other.path_.begin(), depth_, path_.begin());
    }

    reference operator*() const { return path_[depth_ - 1]->value; }
    pointer operator->() const { return &path_[depth_ - 1]->value; }
    Iter& operator++() {
      owner_->noteAll();
      NodePtr at = path_[depth_ - 1];
      if (at->right) {
        descend(at->right);
        while (top()->left) descend(top()->left);
        return *this;
      }
      --depth_;
      while (depth_ > 0 && path_[depth_ - 1]->right.get() == at) at = path_[--depth_];
      return *this;
    }
    Iter& operator--() {
      owner_->noteAll();
      if (depth_ == 0) {  // from the end to the last entry
        descendRoot();
        while (top()->right) descend(top()->right);
        return *this;
      }
      NodePtr at = path_[depth_ - 1];
      if (at->left) {
        descend(at->left);
        while (top()->right) descend(top()->right);
        return *this;
      }
      --depth_;
      while (depth_ > 0 && path_[depth_ - 1]->left.get() == at) at = path_[--depth_];
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++*this;
      return before;
    }
    Iter operator--(int) {
      Iter before = *this;
      --*this;
      return before;
    }
    friend bool operator==(const Iter& a, const Iter& b) {
      return a.depth_ == b.depth_ && (a.depth_ == 0 || a.path_[a.depth_ - 1] == b.path_[b.depth_ - 1]);
    }

   private:
    friend class SharedMap;
    template <bool>
    friend class Iter;

    explicit Iter(Owner owner) : owner_(owner) {}
    NodePtr top() const { return path_[depth_ - 1]; }
    void push(NodePtr node) { path_[depth_++] = node; }
    // A writable iterator owns every node it stands on, so writing through it
    // never reaches another copy.
    void descend(const Link& child) {
      if constexpr (Writable)
        push(own(const_cast<Link&>(child)));
      else
        push(child.get());
    }
    void descendRoot() {
      if constexpr (Writable)
        push(own(owner_->root_));
      else
        push(owner_->root_.get());
    }

    Owner owner_ = nullptr;
    std::array<NodePtr, kMaxDepth> path_{};
    int depth_ = 0;
  };

 public:
  using map_type = std::map<Key, T>;
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using size_type = std::size_t;
  using iterator = Iter<true>;
  using const_iterator = Iter<false>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  SharedMap() = default;
  SharedMap(std::initializer_list<value_type> values) {
    for (const value_type& v : values) insert(v);
  }
  SharedMap(const map_type& values) {  // NOLINT: a plain map converts
    for (const value_type& v : values) insert(v);
  }
  // A copy reads the whole map; the log stays with the original.
  SharedMap(const SharedMap& other) : root_(other.root_), size_(other.size_) { other.noteAll(); }
  SharedMap(SharedMap&& other) noexcept
      : root_(std::move(other.root_)), size_(std::exchange(other.size_, 0)) {
    other.noteAll();
  }
  // Assigning the nodes a map already holds (a snapshot taken again) costs nothing.
  SharedMap& operator=(const SharedMap& other) {
    other.noteAll();
    noteAll();
    if (root_ != other.root_) {
      root_ = other.root_;
      size_ = other.size_;
      flat_.reset();
    }
    return *this;
  }
  SharedMap& operator=(SharedMap&& other) noexcept {
    other.noteAll();
    noteAll();
    root_ = std::move(other.root_);
    size_ = std::exchange(other.size_, 0);
    flat_.reset();
    other.flat_.reset();
    return *this;
  }

  // Readers: never copy.
  size_type size() const {
    noteAll();
    return size_;
  }
  bool empty() const {
    noteAll();
    return size_ == 0;
  }
  size_type count(const Key& key) const { return lookup(key) ? 1 : 0; }
  bool contains(const Key& key) const { return lookup(key) != nullptr; }
  const T& at(const Key& key) const {
    const Node* node = lookup(key);
    if (!node) throw std::out_of_range("SharedMap::at");
    return node->value.second;
  }
  const_iterator find(const Key& key) const { return searchFrom<false>(this, key, Bound::Exact); }
  const_iterator lower_bound(const Key& key) const { return searchFrom<false>(this, key, Bound::Lower); }
  const_iterator upper_bound(const Key& key) const { return searchFrom<false>(this, key, Bound::Upper); }
  const_iterator begin() const { return firstFrom<false>(this); }
  const_iterator end() const { return const_iterator(this); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  // Starts (a log) or ends (null) recording what is read and written of this
  // map; copies are not recorded. The log must outlive the recording.
  void record(MapReads<Key>* log) { log_ = log; }

  // Whether both hold the very same nodes, for tests of the sharing.
  bool sharesWith(const SharedMap& other) const { return root_ && root_ == other.root_; }

  // A plain map of the entries, for code that wants one. It is made when asked
  // for (O(n)) and kept until the next write; what it holds does not follow
  // later writes.
  const map_type& map() const {
    noteAll();
    static std::mutex guard;
    const std::lock_guard lock(guard);
    if (!flat_) flat_ = std::make_shared<const map_type>(begin(), end());
    return *flat_;
  }
  operator const map_type&() const { return map(); }  // NOLINT: reads like the map it wraps

  // Writers: unshare what they touch first.
  T& at(const Key& key) {
    Node* node = ownPathTo(key);
    if (!node) throw std::out_of_range("SharedMap::at");
    return node->value.second;
  }
  T& operator[](const Key& key) { return try_emplace(key).first->second; }
  iterator find(const Key& key) { return searchFrom<true>(written(), key, Bound::Exact); }
  iterator lower_bound(const Key& key) { return searchFrom<true>(written(), key, Bound::Lower); }
  iterator upper_bound(const Key& key) { return searchFrom<true>(written(), key, Bound::Upper); }
  iterator begin() { return firstFrom<true>(written()); }
  iterator end() { return iterator(this); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    auto node = std::make_shared<Node>(std::in_place, std::forward<Args>(args)...);
    const Key key = node->value.first;
    return place(key, [&] { return std::move(node); });
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    return place(key, [&] {
      return std::make_shared<Node>(std::in_place, std::piecewise_construct, std::forward_as_tuple(key),
                                    std::forward_as_tuple(std::forward<Args>(args)...));
    });
  }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value) {
    auto result = try_emplace(key, std::forward<V>(value));
    if (!result.second) result.first->second = std::forward<V>(value);
    return result;
  }
  std::pair<iterator, bool> insert(const value_type& value) { return emplace(value); }
  std::pair<iterator, bool> insert(value_type&& value) { return emplace(std::move(value)); }
  size_type erase(const Key& key) {
    if (!lookup(key)) return 0;  // nothing to remove needs no copy of its own
    written();
    removeFrom(root_, key);
    --size_;
    return 1;
  }
  // The entry is found again by its key: an iterator from a reader of a shared
  // map points into nodes the other copies keep.
  iterator erase(iterator position) { return eraseAt(position->first); }
  iterator erase(const_iterator position) { return eraseAt(position->first); }
  void clear() {
    noteAll();
    root_.reset();
    size_ = 0;
    flat_.reset();
  }

  friend bool operator==(const SharedMap& a, const SharedMap& b) {
    a.noteAll();
    b.noteAll();
    return a.root_ == b.root_ || (a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin()));
  }

 private:
  enum class Bound { Exact, Lower, Upper };

  // Makes the node a link leads to this copy's own, copying it (not its
  // children) when another copy holds it too.
  static Node* own(Link& link) {
    if (link.use_count() > 1) link = std::make_shared<Node>(*link);
    return link.get();
  }
  static int height(const Link& link) { return link ? link->height : 0; }
  static void fixHeight(Node* node) { node->height = 1 + std::max(height(node->left), height(node->right)); }

  SharedMap* written() {
    flat_.reset();
    return this;
  }

  const Node* lookup(const Key& key) const {
    note(key);
    const Node* node = root_.get();
    while (node) {
      if (key < node->value.first)
        node = node->left.get();
      else if (node->value.first < key)
        node = node->right.get();
      else
        return node;
    }
    return nullptr;
  }

  Node* ownPathTo(const Key& key) {
    note(key);
    written();
    Link* link = &root_;
    while (*link) {
      Node* node = own(*link);
      if (key < node->value.first)
        link = &node->left;
      else if (node->value.first < key)
        link = &node->right;
      else
        return node;
    }
    return nullptr;
  }

  template <bool W, class Owner>
  static Iter<W> firstFrom(Owner owner) {
    owner->noteAll();
    Iter<W> it(owner);
    if (!owner->root_) return it;
    it.descendRoot();
    while (it.top()->left) it.descend(it.top()->left);
    return it;
  }

  // The path to the first entry not before (Lower), after (Upper) or equal to
  // (Exact) the key; the end when there is none.
  template <bool W, class Owner>
  static Iter<W> searchFrom(Owner owner, const Key& key, Bound bound) {
    if (bound == Bound::Exact)
      owner->note(key);
    else
      owner->noteAll();
    Iter<W> it(owner);
    if (!owner->root_) return it;
    int best = 0;  // depth of the path that ends at the best candidate so far
    it.descendRoot();
    while (true) {
      const auto* node = it.top();
      const bool goLeft = bound == Bound::Upper ? key < node->value.first : !(node->value.first < key);
      if (bound == Bound::Exact && !(key < node->value.first) && !(node->value.first < key)) return it;
      if (goLeft) best = it.depth_;
      const Link& next = goLeft ? node->left : node->right;
      if (!next) break;
      it.descend(next);
    }
    it.depth_ = bound == Bound::Exact ? 0 : best;
    return it;
  }

  template <class Make>
  std::pair<iterator, bool> place(const Key& key, Make&& make) {
    if (ownPathTo(key)) return {searchFrom<true>(this, key, Bound::Exact), false};
    insertInto(root_, key, make);
    ++size_;
    return {searchFrom<true>(this, key, Bound::Exact), true};
  }

  template <class Make>
  static void insertInto(Link& link, const Key& key, Make& make) {
    if (!link) {
      link = make();
      return;
    }
    Node* node = own(link);
    insertInto(key < node->value.first ? node->left : node->right, key, make);
    balance(link);
  }

  // Removes the key, which is in the subtree.
  static void removeFrom(Link& link, const Key& key) {
    Node* node = own(link);
    if (key < node->value.first) {
      removeFrom(node->left, key);
    } else if (node->value.first < key) {
      removeFrom(node->right, key);
    } else if (!node->left || !node->right) {
      Link child = node->left ? node->left : node->right;
      link = std::move(child);
      return;
    } else {
      Link successor = takeFirst(node->right);
      successor->left = node->left;
      successor->right = node->right;
      link = std::move(successor);
    }
    balance(link);
  }

  // Unlinks the first node of a subtree and returns it, owned.
  static Link takeFirst(Link& link) {
    Node* node = own(link);
    if (!node->left) {
      Link first = link;
      link = node->right;
      return first;
    }
    Link first = takeFirst(node->left);
    balance(link);
    return first;
  }

  static void rotateRight(Link& link) {
    Node* node = own(link);
    own(node->left);
    Link left = std::move(node->left);
    node->left = left->right;
    fixHeight(node);
    left->right = std::move(link);
    link = std::move(left);
    fixHeight(link.get());
  }
  static void rotateLeft(Link& link) {
    Node* node = own(link);
    own(node->right);
    Link right = std::move(node->right);
    node->right = right->left;
    fixHeight(node);
    right->left = std::move(link);
    link = std::move(right);
    fixHeight(link.get());
  }
  // Restores the height balance of an owned node whose subtrees differ by at most two.
  static void balance(Link& link) {
    Node* node = link.get();
    const int skew = height(node->left) - height(node->right);
    if (skew > 1) {
      if (height(node->left->left) < height(node->left->right)) rotateLeft(node->left);
      rotateRight(link);
    } else if (skew < -1) {
      if (height(node->right->right) < height(node->right->left)) rotateRight(node->right);
      rotateLeft(link);
    } else {
      fixHeight(node);
    }
  }

  iterator eraseAt(const Key& key) {
    const Key at = key;  // the key may live in the node that goes
    erase(at);
    return upper_bound(at);
  }

  void note(const Key& key) const {
    if (log_ && !log_->all) log_->keys.push_back(key);
  }
  void noteAll() const {
    if (log_) log_->all = true;
  }

  Link root_;
  size_type size_ = 0;
  MapReads<Key>* log_ = nullptr;  // not copied, not moved
  mutable std::shared_ptr<const map_type> flat_;  // made by map(), dropped by writes
};

}  // namespace tvk::model
