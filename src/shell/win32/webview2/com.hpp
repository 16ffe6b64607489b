// The shell's side of COM for the web view: an owner for an interface
// pointer, asking an object for another interface, strings the runtime
// hands out, and the one handler class behind every completion and event
// handler the shell gives the runtime.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "portable/owner.hpp"
#include "shell/win32/webview2/interfaces.hpp"

namespace orvane::webview2 {

template <class I> void release_interface(I* p) { p->Release(); }

// One reference to an interface, given back once.
template <class I> using Com = Owner<I*, &release_interface<I>>;

// A reference of our own to a pointer that we were only lent.
template <class I> Com<I> keep(I* p) {
  if (p) p->AddRef();
  return Com<I>(p);
}

// The object's interface J, or nothing when it does not offer it.
template <class J, class I> Com<J> query(I* from) {
  Com<J> out;
  if (from) from->QueryInterface(J::iid, reinterpret_cast<void**>(out.out()));
  return out;
}

// A string the runtime hands out, freed with CoTaskMemFree.
inline void free_task_string(LPWSTR s) { CoTaskMemFree(s); }
using TaskString = Owner<LPWSTR, &free_task_string>;

// A copy in task memory, for strings the shell hands out; nullptr when
// there is no memory.
inline LPWSTR task_string(const std::wstring& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (out) std::copy(s.c_str(), s.c_str() + s.size() + 1, out);
  return out;
}

// QueryInterface for an object that offers IUnknown and one interface.
inline HRESULT query_one(IUnknown* self, const GUID& own, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// A completion or event handler that calls a function. It lives as long as
// someone holds a reference: the runtime keeps its own while the handler is
// registered or the operation is under way.
template <class Interface> class Handler;
template <class Tag, class... Args> class Handler<HandlerInterface<Tag, Args...>> final
    : public HandlerInterface<Tag, Args...> {
 public:
  using Fn = std::function<HRESULT(Args...)>;

  // A new handler with one reference, the caller's.
  static Com<HandlerInterface<Tag, Args...>> make(Fn fn) {
    return Com<HandlerInterface<Tag, Args...>>(new Handler(std::move(fn)));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return query_one(this, Tag::iid, riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  ~Handler() = default;

  Fn fn_;
  ULONG refs_ = 1;  // the runtime calls handlers on the thread that made them, only
};

template <class Interface> Com<Interface> make_handler(typename Handler<Interface>::Fn fn) {
  return Handler<Interface>::make(std::move(fn));
}

}  // namespace orvane::webview2
