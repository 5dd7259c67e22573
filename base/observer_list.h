// A list of observers that are told of events in the order they were added.
// An observer may remove itself (or another) while it is being told: removal
// during a walk only blanks the entry, and the list is compacted once the
// outermost walk ends. Adding an observer that is already listed does
// nothing. One thread; the observers are not owned.
//
//   for (Observer& observer : observers_) observer.OnEvent();
#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <algorithm>
#include <cstddef>
#include <vector>

namespace base {

template <typename ObserverType>
class ObserverList {
 public:
  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;
  ~ObserverList() = default;

  void AddObserver(ObserverType* observer) {
    if (HasObserver(observer)) return;
    observers_.push_back(observer);
  }

  void RemoveObserver(ObserverType* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return;
    if (walks_ > 0)
      *it = nullptr;
    else
      observers_.erase(it);
  }

  bool HasObserver(const ObserverType* observer) const {
    return observer &&
           std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  bool empty() const {
    return std::none_of(observers_.begin(), observers_.end(),
                        [](const ObserverType* observer) { return observer != nullptr; });
  }

  // An observer added during a walk is appended, and so is told in the same
  // walk.
  class Iterator {
   public:
    Iterator(ObserverList* list, size_t index) : list_(list), index_(index) {
      ++list_->walks_;
      SkipRemoved();
    }
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator() {
      if (--list_->walks_ == 0) list_->Compact();
    }

    ObserverType& operator*() const { return *list_->observers_[index_]; }
    Iterator& operator++() {
      ++index_;
      SkipRemoved();
      return *this;
    }
    bool operator!=(const Iterator& other) const {
      return std::min(index_, list_->observers_.size()) !=
             std::min(other.index_, other.list_->observers_.size());
    }

   private:
    void SkipRemoved() {
      while (index_ < list_->observers_.size() && !list_->observers_[index_]) ++index_;
    }

    ObserverList* list_;
    size_t index_;
  };

  Iterator begin() { return Iterator(this, 0); }
  Iterator end() { return Iterator(this, static_cast<size_t>(-1)); }

 private:
  void Compact() {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
  }

  std::vector<ObserverType*> observers_;
  int walks_ = 0;
};

}  // namespace base

#endif  // BASE_OBSERVER_LIST_H_
