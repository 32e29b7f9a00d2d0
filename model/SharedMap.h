// An ordered map whose copies share their entries until one of them is written:
// the build state is copied for every feature (snapshot, cache entry, the copy
// kept in case the feature fails), and most of those copies are never changed.
//
// The entries lie in sorted runs of at most `Width`: the last run (the tail)
// and a spine of the earlier runs in key order. Copies share the runs and the
// spine; each copy knows how many entries of the tail and how many runs of the
// spine are its own. A write copies the one run it touches, and the spine when
// it must point at that copy. Adding an entry after the last one, as every new
// body and tool of a recompute does, writes it straight into the room left in
// the shared tail when no other copy has used that room yet: the copies that
// hold fewer entries never look there. So a snapshot taken after every feature
// costs no copy of earlier entries at all.
//
// It reads like std::map. Every non-const member unshares what it may write
// first, so a write never shows in another copy; a non-const iterator unshares
// each run it is dereferenced in, so code that only reads should do so through
// a const reference. An iterator or a reference taken before a copy is made
// must not be written through after it, and neither survives an insertion or
// removal in the same map (the run it points into may be copied and freed).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "model/RecordPool.h"

namespace tvk::model {

// What code did with the entries of one map while a log was attached: the
// keys it looked up or wrote (present or not), or `all` when it reached
// beyond single keys (iterated, asked for the size, copied or replaced the
// map). Recompute attaches one per map around an executor, so that a cached
// result can stand wherever those entries are unchanged.
template <class Key>
struct MapReads {
  bool all = false;
  std::vector<Key, RecordAllocator<Key>> keys;  // kept with the cached result
};

namespace shared_map_detail {

// A counted block holding room for `capacity` elements, of which the first
// `filled` are made. Elements are only ever added at `filled`, and only by
// the one who moves `filled` on; an element once made is never changed while
// the block is shared, and the block unmakes them all when the last holder
// lets go.
template <class Elem>
class Block {
 public:
  static Block* make(std::uint32_t capacity) {
    static_assert(alignof(Elem) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* raw = ::operator new(offset() + std::size_t(capacity) * sizeof(Elem));
    return new (raw) Block(capacity);
  }
  static void retain(Block* block) { block->refs_.fetch_add(1, std::memory_order_relaxed); }
  static void release(Block* block) {
    if (block->refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::uint32_t n = block->filled_.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < n; ++i) block->at(i)->~Elem();
    block->~Block();
    ::operator delete(static_cast<void*>(block));
  }

  bool alone() const { return refs_.load(std::memory_order_acquire) == 1; }
  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t filled() const { return filled_.load(std::memory_order_acquire); }
  Elem* at(std::size_t i) {
    return std::launder(reinterpret_cast<Elem*>(reinterpret_cast<std::byte*>(this) + offset()) + i);
  }
  const Elem* at(std::size_t i) const { return const_cast<Block*>(this)->at(i); }

  // Makes an element at `count`, the number of elements the caller's copy
  // holds; false when another copy has already put one there (or the block is
  // full), and nothing is made.
  template <class Make>
  bool addAt(std::uint32_t count, Make&& make) {
    if (count >= capacity_) return false;
    std::uint32_t expected = count;
    if (!filled_.compare_exchange_strong(expected, count + 1, std::memory_order_acq_rel)) return false;
    try {
      make(static_cast<void*>(at(count)));
    } catch (...) {
      filled_.store(count, std::memory_order_release);
      throw;
    }
    return true;
  }
  // Unmakes what lies beyond the holder's own elements; only for a block
  // nobody else holds.
  void trim(std::uint32_t count) {
    const std::uint32_t n = filled_.load(std::memory_order_relaxed);
    for (std::uint32_t i = count; i < n; ++i) at(i)->~Elem();
    if (n > count) filled_.store(count, std::memory_order_relaxed);
  }

 private:
  explicit Block(std::uint32_t capacity) : capacity_(capacity) {}
  static constexpr std::size_t offset() {
    return (sizeof(Block) + alignof(Elem) - 1) / alignof(Elem) * alignof(Elem);
  }

  std::atomic<long> refs_{1};
  std::atomic<std::uint32_t> filled_{0};
  std::uint32_t capacity_;
};

// A counted pointer to a block.
template <class Elem>
class Ref {
 public:
  Ref() = default;
  explicit Ref(Block<Elem>* adopted) : block_(adopted) {}
  Ref(const Ref& other) : block_(other.block_) {
    if (block_) Block<Elem>::retain(block_);
  }
  Ref(Ref&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~Ref() {
    if (block_) Block<Elem>::release(block_);
  }
  Block<Elem>* get() const { return block_; }
  Block<Elem>* operator->() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.block_ == b.block_; }

 private:
  Block<Elem>* block_ = nullptr;
};

}  // namespace shared_map_detail

template <class Key, class T, std::uint32_t Width = 32>
class SharedMap {
  static_assert(Width >= 2);

 public:
  using value_type = std::pair<const Key, T>;

 private:
  using Run = shared_map_detail::Block<value_type>;
  using RunRef = shared_map_detail::Ref<value_type>;
  // A run of the spine with the number of its entries this spine holds.
  struct Item {
    RunRef run;
    std::uint32_t count = 0;
  };
  using Spine = shared_map_detail::Block<Item>;
  using SpineRef = shared_map_detail::Ref<Item>;

  // Where an entry lies: run `run` of the spine, or the tail when `run` is
  // the spine's length, and its place in it. The end is one past the tail.
  struct Place {
    std::uint32_t run = 0;
    std::uint32_t index = 0;
    friend bool operator==(const Place& a, const Place& b) { return a.run == b.run && a.index == b.index; }
  };

  template <bool Writable>
  class Iter {
    using Owner = std::conditional_t<Writable, SharedMap*, const SharedMap*>;

   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::pair<const Key, T>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Writable, value_type&, const value_type&>;
    using pointer = std::conditional_t<Writable, value_type*, const value_type*>;

    Iter() = default;
    template <bool W = Writable, class = std::enable_if_t<!W>>
    Iter(const Iter<true>& other) : owner_(other.owner_), at_(other.at_) {}  // NOLINT: as std::map's

    reference operator*() const {
      if constexpr (Writable)
        return *owner_->ownEntry(at_);
      else
        return *owner_->entry(at_);
    }
    pointer operator->() const { return &**this; }
    Iter& operator++() {
      owner_->noteAll();
      at_ = owner_->next(at_);
      return *this;
    }
    Iter& operator--() {
      owner_->noteAll();
      at_ = owner_->previous(at_);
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
    friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }

   private:
    friend class SharedMap;
    template <bool>
    friend class Iter;

    Iter(Owner owner, Place at) : owner_(owner), at_(at) {}

    Owner owner_ = nullptr;
    Place at_;
  };

 public:
  using map_type = std::map<Key, T>;
  using key_type = Key;
  using mapped_type = T;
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
  SharedMap(const SharedMap& other)
      : spine_(other.spine_),
        spineCount_(other.spineCount_),
        tail_(other.tail_),
        tailCount_(other.tailCount_),
        ownFrom_(other.tailCount_),
        size_(other.size_) {
    other.noteAll();
    other.ownFrom_.store(other.tailCount_, std::memory_order_relaxed);
  }
  SharedMap(SharedMap&& other) noexcept
      : spine_(std::move(other.spine_)),
        spineCount_(std::exchange(other.spineCount_, 0)),
        tail_(std::move(other.tail_)),
        tailCount_(std::exchange(other.tailCount_, 0)),
        ownFrom_(other.ownFrom_.exchange(0, std::memory_order_relaxed)),
        size_(std::exchange(other.size_, 0)) {
    other.noteAll();
  }
  // Assigning the entries a map already holds (a snapshot taken again) costs nothing.
  SharedMap& operator=(const SharedMap& other) {
    other.noteAll();
    noteAll();
    if (!sameRuns(other)) {
      spine_ = other.spine_;
      spineCount_ = other.spineCount_;
      tail_ = other.tail_;
      tailCount_ = other.tailCount_;
      size_ = other.size_;
      flat_.reset();
    }
    ownFrom_.store(tailCount_, std::memory_order_relaxed);
    other.ownFrom_.store(other.tailCount_, std::memory_order_relaxed);
    return *this;
  }
  SharedMap& operator=(SharedMap&& other) noexcept {
    other.noteAll();
    noteAll();
    spine_ = std::move(other.spine_);
    spineCount_ = std::exchange(other.spineCount_, 0);
    tail_ = std::move(other.tail_);
    tailCount_ = std::exchange(other.tailCount_, 0);
    ownFrom_.store(other.ownFrom_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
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
    const value_type* found = lookup(key);
    if (!found) throw std::out_of_range("SharedMap::at");
    return found->second;
  }
  const_iterator find(const Key& key) const { return {this, exactPlace(key)}; }
  const_iterator lower_bound(const Key& key) const {
    noteAll();
    return {this, lowerPlace(key)};
  }
  const_iterator upper_bound(const Key& key) const {
    noteAll();
    return {this, upperPlace(key)};
  }
  const_iterator begin() const {
    noteAll();
    return {this, first()};
  }
  const_iterator end() const { return {this, endPlace()}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  // Starts (a log) or ends (null) recording what is read and written of this
  // map; copies are not recorded. The log must outlive the recording.
  void record(MapReads<Key>* log) { log_ = log; }

  // Whether both hold the very same entries, for tests of the sharing.
  bool sharesWith(const SharedMap& other) const { return size_ > 0 && sameRuns(other); }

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
    note(key);
    written();
    const Place at = exactPlace(key);
    if (at == endPlace()) throw std::out_of_range("SharedMap::at");
    return ownEntry(at)->second;
  }
  T& operator[](const Key& key) { return try_emplace(key).first->second; }
  iterator find(const Key& key) {
    written();
    return {this, exactPlace(key)};
  }
  iterator lower_bound(const Key& key) {
    noteAll();
    written();
    return {this, lowerPlace(key)};
  }
  iterator upper_bound(const Key& key) {
    noteAll();
    written();
    return {this, upperPlace(key)};
  }
  iterator begin() {
    noteAll();
    written();
    return {this, first()};
  }
  iterator end() { return {this, endPlace()}; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    value_type made(std::forward<Args>(args)...);
    const Key key = made.first;
    return place(key, [&](void* where) { new (where) value_type(std::move(made)); });
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    return place(key, [&](void* where) {
      new (where) value_type(std::piecewise_construct, std::forward_as_tuple(key),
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
    removeAt(lowerPlace(key));
    --size_;
    return 1;
  }
  // The entry is found again by its key: an iterator from a reader of a shared
  // map points into runs the other copies keep.
  iterator erase(iterator position) { return eraseAt(position->first); }
  iterator erase(const_iterator position) { return eraseAt(position->first); }
  void clear() {
    noteAll();
    spine_ = SpineRef();
    spineCount_ = 0;
    tail_ = RunRef();
    tailCount_ = 0;
    ownFrom_.store(0, std::memory_order_relaxed);
    size_ = 0;
    flat_.reset();
  }

  friend bool operator==(const SharedMap& a, const SharedMap& b) {
    a.noteAll();
    b.noteAll();
    return a.sameRuns(b) || (a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin()));
  }

 private:
  bool sameRuns(const SharedMap& other) const {
    return spine_ == other.spine_ && spineCount_ == other.spineCount_ && tail_ == other.tail_ &&
           tailCount_ == other.tailCount_;
  }

  SharedMap* written() {
    flat_.reset();
    return this;
  }

  // The run at a place and how many of its entries are this copy's.
  const Run* runAt(std::uint32_t run) const {
    return run < spineCount_ ? spine_->at(run)->run.get() : tail_.get();
  }
  std::uint32_t countAt(std::uint32_t run) const {
    return run < spineCount_ ? spine_->at(run)->count : tailCount_;
  }
  const value_type* entry(Place at) const { return runAt(at.run)->at(at.index); }
  const Key& lastKeyOf(std::uint32_t run) const { return runAt(run)->at(countAt(run) - 1)->first; }

  Place endPlace() const { return {spineCount_, tailCount_}; }
  // The first entry lies at the start of the spine's first run or, without
  // one, of the tail: both are {0, 0}, which is also the end of an empty map.
  static Place first() { return {0, 0}; }
  Place next(Place at) const {
    if (++at.index < countAt(at.run) || at.run == spineCount_) return at;
    return {at.run + 1, 0};
  }
  Place previous(Place at) const {
    if (at.index > 0) return {at.run, at.index - 1};
    --at.run;
    return {at.run, countAt(at.run) - 1};
  }

  // The first run whose last entry is not before the key (Lower) or after it
  // (Upper), and the first such entry in it; the end when there is none.
  template <bool Upper>
  Place boundPlace(const Key& key) const {
    const auto before = [&](const Key& k) { return Upper ? !(key < k) : k < key; };
    const std::uint32_t runs = spineCount_ + (tailCount_ > 0 ? 1 : 0);
    if (runs == 0 || before(lastKeyOf(runs - 1))) return endPlace();
    std::uint32_t low = 0, high = runs - 1;  // the run lies in [low, high]
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (before(lastKeyOf(middle)))
        low = middle + 1;
      else
        high = middle;
    }
    const std::uint32_t run = low;
    const Run* r = runAt(run);
    low = 0;
    high = countAt(run) - 1;  // the entry lies in [low, high]
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (before(r->at(middle)->first))
        low = middle + 1;
      else
        high = middle;
    }
    return {run, low};
  }
  Place lowerPlace(const Key& key) const { return boundPlace<false>(key); }
  Place upperPlace(const Key& key) const { return boundPlace<true>(key); }
  Place exactPlace(const Key& key) const {
    note(key);
    const Place at = lowerPlace(key);
    if (at == endPlace() || key < entry(at)->first) return endPlace();
    return at;
  }
  const value_type* lookup(const Key& key) const {
    const Place at = exactPlace(key);
    return at == endPlace() ? nullptr : entry(at);
  }

  // A run of its own with the first `count` entries of `from`, room for
  // `capacity`; `skip` leaves one out and `make` adds one at `insertAt`.
  template <class Make>
  static RunRef copyRun(const Run* from, std::uint32_t count, std::uint32_t capacity, std::uint32_t skip,
                        std::uint32_t insertAt, Make&& make) {
    RunRef copy(Run::make(capacity));
    std::uint32_t made = 0;
    const auto add = [&](auto&& construct) {
      if (!copy->addAt(made, construct)) throw std::logic_error("SharedMap: a new run is full");
      ++made;
    };
    for (std::uint32_t i = 0; i <= count; ++i) {
      if (i == insertAt) add(make);
      if (i == count) break;
      if (i == skip) continue;
      add([&](void* where) { new (where) value_type(*from->at(i)); });
    }
    return copy;
  }
  static RunRef copyRun(const Run* from, std::uint32_t count, std::uint32_t capacity) {
    return copyRun(from, count, capacity, count, count + 1, [](void*) {});
  }
  static std::uint32_t roomFor(std::uint32_t count) {
    return std::min(Width, std::max<std::uint32_t>(4, count + count / 2 + 1));
  }

  // Makes the spine this copy's own, keeping its items.
  Spine* ownSpine(std::uint32_t capacity) {
    if (spine_ && spine_->alone() && capacity <= spine_->capacity()) {
      spine_->trim(spineCount_);
      return spine_.get();
    }
    SpineRef copy(Spine::make(std::max(capacity, 8u)));
    for (std::uint32_t i = 0; i < spineCount_; ++i)
      copy->addAt(i, [&](void* where) { new (where) Item(*spine_->at(i)); });
    spine_ = std::move(copy);
    return spine_.get();
  }
  // Makes the run at a place this copy's own, copying it when another copy
  // holds it too, and returns its entry.
  value_type* ownEntry(Place at) {
    if (at.run == spineCount_) {
      if (at.index >= ownFrom_.load(std::memory_order_relaxed)) return tail_->at(at.index);
      setTail(tail_->alone() ? std::move(tail_) : copyRun(tail_.get(), tailCount_, tail_->capacity()));
      tail_->trim(tailCount_);
      return tail_->at(at.index);
    }
    Item& item = *ownSpine(spineCount_)->at(at.run);
    if (!item.run->alone()) item.run = copyRun(item.run.get(), item.count, item.count);
    item.run->trim(item.count);
    return item.run->at(at.index);
  }

  // Adds a full run after the spine's last one.
  void pushRun(RunRef run, std::uint32_t count) {
    const auto make = [&](void* where) { new (where) Item{std::move(run), count}; };
    if (!spine_ || !spine_->addAt(spineCount_, make)) {
      ownSpine(std::max(8u, 2 * spineCount_ + 1));
      spine_->addAt(spineCount_, make);
    }
    ++spineCount_;
  }

  template <class Make>
  void append(Make& make) {
    if (tail_ && tail_->addAt(tailCount_, make)) {
      ++tailCount_;
      return;
    }
    if (tailCount_ == Width) {  // a full tail goes to the spine
      pushRun(std::move(tail_), tailCount_);
      setTail(RunRef(Run::make(Width)));
      tailCount_ = 0;
    } else {  // another copy added here first, or the tail needs more room
      const std::uint32_t capacity =
          tail_ && tailCount_ < tail_->capacity() ? tail_->capacity() : roomFor(tailCount_ + 1);
      setTail(tail_ ? copyRun(tail_.get(), tailCount_, capacity) : RunRef(Run::make(capacity)));
    }
    tail_->addAt(tailCount_, make);
    ++tailCount_;
  }

  // Adds an entry before the last one, at its place in key order.
  template <class Make>
  void insertAt(Place at, Make& make) {
    const std::uint32_t count = countAt(at.run);
    if (count < Width) {
      RunRef run = copyRun(runAt(at.run), count, at.run == spineCount_ ? roomFor(count + 1) : count + 1,
                           count, at.index, make);
      if (at.run == spineCount_) {
        setTail(std::move(run));
        ++tailCount_;
      } else {
        Item& item = *ownSpine(spineCount_)->at(at.run);
        item.run = std::move(run);
        ++item.count;
      }
      return;
    }
    // A full run splits in two halves, the new entry in its half.
    RunRef whole = copyRun(runAt(at.run), count, count + 1, count, at.index, make);
    const std::uint32_t half = (count + 1) / 2;
    RunRef low = copyRun(whole.get(), half, half);
    RunRef high(Run::make(at.run == spineCount_ ? Width : count + 1 - half));
    for (std::uint32_t i = half; i <= count; ++i)
      high->addAt(i - half, [&](void* where) { new (where) value_type(*whole->at(i)); });
    if (at.run == spineCount_) {
      pushRun(std::move(low), half);
      setTail(std::move(high));
      tailCount_ = count + 1 - half;
      return;
    }
    // The items after it move one place on to make room for the upper half.
    Spine* spine = ownSpine(spineCount_ + 1);
    spine->addAt(spineCount_, [&](void* where) { new (where) Item(*spine->at(spineCount_ - 1)); });
    for (std::uint32_t i = spineCount_ - 1; i > at.run + 1; --i) *spine->at(i) = *spine->at(i - 1);
    *spine->at(at.run) = Item{std::move(low), half};
    *spine->at(at.run + 1) = Item{std::move(high), count + 1 - half};
    ++spineCount_;
  }

  void removeAt(Place at) {
    const std::uint32_t count = countAt(at.run);
    if (at.run == spineCount_) {
      setTail(count == 1
                  ? RunRef()
                  : copyRun(tail_.get(), count, roomFor(count - 1), at.index, count + 1, [](void*) {}));
      --tailCount_;
      return;
    }
    Spine* spine = ownSpine(spineCount_);
    if (count > 1) {
      Item& item = *spine->at(at.run);
      item.run = copyRun(item.run.get(), count, count - 1, at.index, count + 1, [](void*) {});
      --item.count;
      return;
    }
    for (std::uint32_t i = at.run; i + 1 < spineCount_; ++i) *spine->at(i) = *spine->at(i + 1);
    spine->trim(--spineCount_);
  }

  template <class Make>
  std::pair<iterator, bool> place(const Key& key, Make&& make) {
    note(key);
    written();
    Place at = exactPlace(key);
    if (!(at == endPlace())) return {iterator(this, at), false};
    const bool last = size_ == 0 || lastKeyOf(tailCount_ > 0 ? spineCount_ : spineCount_ - 1) < key;
    if (last)
      append(make);
    else
      insertAt(lowerPlace(key), make);
    ++size_;
    return {iterator(this, exactPlace(key)), true};
  }

  iterator eraseAt(const Key& key) {
    const Key at = key;  // the key may live in the run that goes
    erase(at);
    return upper_bound(at);
  }

  void note(const Key& key) const {
    if (log_ && !log_->all) log_->keys.push_back(key);
  }
  void noteAll() const {
    if (log_) log_->all = true;
  }

  // A tail of its own: every entry in it is this copy's alone.
  void setTail(RunRef run) {
    tail_ = std::move(run);
    ownFrom_.store(0, std::memory_order_relaxed);
  }

  SpineRef spine_;
  std::uint32_t spineCount_ = 0;
  RunRef tail_;
  std::uint32_t tailCount_ = 0;
  // The entries of the tail from here on were added by this copy since it was
  // last copied: no other copy can see them, so they are written in place.
  // Copies made at once in several threads (of a map none of them writes) all
  // store the same count here.
  mutable std::atomic<std::uint32_t> ownFrom_{0};
  size_type size_ = 0;
  MapReads<Key>* log_ = nullptr;                  // not copied, not moved
  mutable std::shared_ptr<const map_type> flat_;  // made by map(), dropped by writes
};

}  // namespace tvk::model
