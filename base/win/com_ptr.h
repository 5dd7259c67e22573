// The owner of COM interface pointers: the platform headers' ComPtr, under
// the name the rest of the code uses.
#ifndef BASE_WIN_COM_PTR_H_
#define BASE_WIN_COM_PTR_H_

#include <wrl/client.h>

namespace base::win {

template <typename Interface>
using ComPtr = Microsoft::WRL::ComPtr<Interface>;

}  // namespace base::win

#endif  // BASE_WIN_COM_PTR_H_
