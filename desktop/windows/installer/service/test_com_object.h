// For tests that put a stand-in in place of a system COM service: a base for
// the stand-in objects, and a registration that makes CoCreateInstance of the
// service's class id, in this process, create a stand-in instead. The code
// under test then runs unchanged. Header only; used on the test's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_COM_OBJECT_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_COM_OBJECT_H_

#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/win/com_ptr.h"

// A method of a stand-in's interface that the code under test never calls.
#define COM_NOT_USED(method, ...) \
  HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { return E_NOTIMPL; }

// A property setter of a stand-in that keeps what it is given in |field|: a
// string's text, any other value as it is.
#define COM_RECORDS(method, Type, field)                  \
  HRESULT STDMETHODCALLTYPE method(Type value) override { \
    field = ::installer::test::Recorded(value);           \
    return S_OK;                                          \
  }

namespace installer::test {

// The text of |text|; a null string is an empty one.
inline std::wstring Text(BSTR text) {
  return text ? std::wstring(text, ::SysStringLen(text)) : L"";
}

inline HRESULT CopyOut(const std::wstring& text, BSTR* out) {
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

inline std::wstring Recorded(BSTR value) { return Text(value); }
template <typename Value>
Value Recorded(Value value) {
  return value;
}

// Implements IUnknown (and IDispatch's methods as not implemented) for a
// class that derives from one interface chain, |Interface| and its bases.
// The class answers QueryInterface for every id that Answers() lists.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != __uuidof(IUnknown) && !Answers(iid)) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch, for the interfaces that derive from it; automation by name is
  // never used by the code under test.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) {
    return E_NOTIMPL;
  }

 protected:
  virtual ~ComObject() = default;
  virtual bool Answers(REFIID iid) const {
    return iid == __uuidof(Interface) || iid == __uuidof(IDispatch);
  }

 private:
  ULONG references_ = 0;
};

// A new stand-in object as a COM pointer of its own class.
template <typename T, typename... Args>
base::win::ComPtr<T> Make(Args&&... args) {
  return base::win::ComPtr<T>(new T(std::forward<Args>(args)...));
}

// Registers a class object for |class_id| for the life of this object;
// CoCreateInstance of that class then calls |create|, or the given factory.
class ScopedClassRegistration {
 public:
  using CreateFunction = std::function<base::win::ComPtr<IUnknown>()>;

  ScopedClassRegistration(REFCLSID class_id, CreateFunction create) {
    // COM keeps a reference of its own.
    base::win::ComPtr<IClassFactory> factory(new Factory(std::move(create)));
    Register(class_id, factory.Get());
  }
  // |factory| must outlive the registration.
  ScopedClassRegistration(REFCLSID class_id, IClassFactory* factory) {
    Register(class_id, factory);
  }
  ScopedClassRegistration(const ScopedClassRegistration&) = delete;
  ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;
  ~ScopedClassRegistration() {
    if (SUCCEEDED(result_)) ::CoRevokeClassObject(cookie_);
  }

  bool Succeeded() const { return SUCCEEDED(result_); }

 private:
  // In process and as a local server, as some system services are created.
  void Register(REFCLSID class_id, IClassFactory* factory) {
    result_ = ::CoRegisterClassObject(class_id, factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookie_);
  }

  class Factory : public ComObject<IClassFactory> {
   public:
    explicit Factory(CreateFunction create) : create_(std::move(create)) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
      *object = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      base::win::ComPtr<IUnknown> instance = create_();
      return instance ? instance->QueryInterface(iid, object) : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

   private:
    bool Answers(REFIID iid) const override { return iid == __uuidof(IClassFactory); }

    CreateFunction create_;
  };

  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
};

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_COM_OBJECT_H_
