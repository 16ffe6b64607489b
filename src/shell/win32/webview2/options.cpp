#include "shell/win32/webview2/options.hpp"

#include "platform/win32.hpp"
#include "shell/win32_rules/webview_runtime.hpp"

namespace orvane::webview2 {
namespace {

HRESULT give(LPWSTR* out, std::string_view text) {
  if (!out) return E_POINTER;
  *out = task_string(win32::to_wide(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Read by the runtime while it makes the environment, and never written:
// the settings are the shell's.
class Options final : public EnvironmentOptions {
 public:
  // The later options interfaces (EnvironmentOptions2 and on) are not
  // offered: the runtime then keeps their defaults.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return query_one(this, EnvironmentOptions::iid, riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return give(value, runtime_start_arguments());
  }
  // The runtime's own default language: the system's.
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(value, ""); }
  // The oldest runtime the loader takes: nothing the shell needs is newer,
  // and a newer version would only make older runtimes refuse.
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give(value, kMinimumRuntimeVersionText);
  }
  // The runtime's default: no single sign-on with the system's account.
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

 private:
  ~Options() = default;
  LONG refs_ = 1;  // atomic: nothing says on which thread the runtime lets go of it
};

}  // namespace

Com<EnvironmentOptions> make_environment_options() { return Com<EnvironmentOptions>(new Options()); }

}  // namespace orvane::webview2
