// A slot of per-thread storage: one pointer for each thread, null until that
// thread sets it. The slot runs no destructor at thread end: a thread that
// stored something must free it itself before it ends. Usually a
// LazyInstance<ThreadLocalStorage::Slot>::Leaky, for the process's lifetime.
#ifndef BASE_THREADING_THREAD_LOCAL_STORAGE_H_
#define BASE_THREADING_THREAD_LOCAL_STORAGE_H_

#include <cstdint>

namespace base {

class ThreadLocalStorage {
 public:
  class Slot {
   public:
    Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();

    void* Get() const;
    void Set(void* value);

   private:
    uint32_t index_;
  };
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_LOCAL_STORAGE_H_
