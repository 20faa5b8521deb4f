// The presentation application over COM: every call is IDispatch::Invoke by DISPID (late binding),
// so no type library or generated header is needed.
#include <ole2.h>
#include <oleauto.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "convert/automation.h"
#include "util/win32_support.h"

namespace {

// Names are not looked up through GetIDsOfNames, so these numbers must agree with the server's
// dispatch interface; one it does not know makes Invoke fail, which ends in a COleException.
constexpr DISPID kDispidBuild = 2013;
constexpr DISPID kDispidVersion = 2014;
constexpr DISPID kDispidOperatingSystem = 2015;
constexpr DISPID kDispidVisible = 2030;
constexpr DISPID kDispidDisplayAlerts = 2049;
constexpr DISPID kDispidWindowState = 2029;
constexpr DISPID kDispidPresentations = 2001;
constexpr DISPID kDispidQuit = 2021;
constexpr DISPID kDispidOpen = 2004;
constexpr DISPID kDispidSaveAs = 2036;
constexpr DISPID kDispidCreateVideoStatus = 2122;
constexpr DISPID kDispidClose = 2039;

// Owns one reference to a COM interface and releases it exactly once.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(Interface* pointer) : pointer_(pointer) {}
  ~ComPtr() { Reset(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    // Without this test, moving an object onto itself would release its reference and leave it
    // null.
    if (this != &other) {
      Reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  // For an out argument: releases what is held first.
  Interface** Receive() {
    Reset();
    return &pointer_;
  }
  void Reset() {
    // The member is null before Release runs, so a nested or later Reset finds nothing to release
    // again.
    if (pointer_) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  Interface* pointer_ = nullptr;
};

// Owns a BSTR.
class Bstr {
 public:
  explicit Bstr(BSTR text = nullptr) : text_(text) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }
  BSTR Release() { return std::exchange(text_, nullptr); }

 private:
  BSTR text_;
};

// Owns a VARIANT and clears it exactly once.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  // The bits move without copying the string or object they point to; resetting the source to
  // VT_EMPTY leaves one owner to clear it.
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant& operator=(Variant&&) = delete;
  VARIANT* get() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

[[noreturn]] void ThrowOnFailure(HRESULT hr) { throw COleException(static_cast<long>(hr)); }

// Success codes other than S_OK, such as S_FALSE, pass, since FAILED tests for negative values.
void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowOnFailure(hr);
}

// Converts in two calls, one that measures and one that fills. The explicit size keeps the
// terminator out of the count, and empty text returns early because the API treats a zero size as
// an error.
std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) ThrowOnFailure(HRESULT_FROM_WIN32(GetLastError()));
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

std::string AnsiFromWide(const wchar_t* text, std::size_t count) {
  if (!text || count == 0) return std::string();
  int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  if (length <= 0) ThrowOnFailure(HRESULT_FROM_WIN32(GetLastError()));
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(count), &narrow[0], length, nullptr, nullptr);
  return narrow;
}

// A null BSTR counts as empty text by convention. SysStringLen reads the stored length, so
// embedded zero characters do not end the text early.
std::string AnsiFromBstr(BSTR text) { return AnsiFromWide(text, text ? SysStringLen(text) : 0); }

Variant StringArgument(const std::string& text) {
  std::wstring wide = WideFromAnsi(text);
  Variant argument;
  BSTR copy = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  // The Variant is still VT_EMPTY here, so the throw leaves nothing half set to clear.
  if (!copy) ThrowOnFailure(E_OUTOFMEMORY);
  argument.get()->vt = VT_BSTR;
  argument.get()->bstrVal = copy;
  return argument;
}

Variant IntArgument(int value) {
  Variant argument;
  argument.get()->vt = VT_I4;
  argument.get()->lVal = value;
  return argument;
}

// The server raised an exception: its description becomes the error's message. The EXCEPINFO
// strings are freed here, whether or not the error is thrown with them.
[[noreturn]] void ThrowDispatchException(EXCEPINFO& info) {
  // A server may postpone filling in the strings; this callback must run before they are read
  // below.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  Bstr description(info.bstrDescription), source(info.bstrSource), helpFile(info.bstrHelpFile);
  // A server fills in either scode or wCode, so a zero scode means the code is in wCode.
  long scode = info.scode ? static_cast<long>(info.scode) : static_cast<long>(info.wCode);
  throw COleDispatchException(AnsiFromBstr(description.get()), scode, AnsiFromBstr(source.get()));
}

// IDispatch::Invoke by DISPID with locale 0. `arguments` are in the order of the call; COM wants them
// last first. A property put passes its value as the named argument DISPID_PROPERTYPUT.
Variant Invoke(IDispatch* dispatch, DISPID member, WORD kind, std::vector<Variant> arguments = {}) {
  std::vector<VARIANT> reversed;
  // These are shallow copies that are not cleared; `arguments` keeps ownership and outlives the
  // call. Open's path, 1, 1, 0 becomes 0, 1, 1, path.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(it->value());
  DISPID putName = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {};
  parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
  parameters.cArgs = static_cast<UINT>(reversed.size());
  if (kind == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &putName;
    parameters.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO info = {};
  UINT argumentError = 0;
  // A put yields no value, so it passes no result slot and the returned Variant stays VT_EMPTY.
  HRESULT hr = dispatch->Invoke(member, IID_NULL, 0, kind, &parameters,
                                kind == DISPATCH_PROPERTYPUT ? nullptr : result.get(), &info, &argumentError);
  // Tested before Check, because DISP_E_EXCEPTION is itself a failure code and Check would throw a
  // COleException without the server's description.
  if (hr == DISP_E_EXCEPTION) ThrowDispatchException(info);
  Check(hr);
  return result;
}

// Gives the result in the wanted type: as it is when the type already matches, else through
// VariantChangeType, whose failure is thrown as a COleException.
Variant Coerce(Variant result, VARTYPE type) {
  if (result.value().vt == type) return result;
  Variant coerced;
  Check(VariantChangeType(coerced.get(), result.get(), 0, type));
  return coerced;
}

std::string GetString(IDispatch* dispatch, DISPID member) {
  Variant text = Coerce(Invoke(dispatch, member, DISPATCH_PROPERTYGET), VT_BSTR);
  return AnsiFromBstr(text.value().bstrVal);
}

int GetInt(IDispatch* dispatch, DISPID member) {
  return Coerce(Invoke(dispatch, member, DISPATCH_PROPERTYGET), VT_I4).value().lVal;
}

// Turns a call's result into an owned interface. A result that cannot become an object fails in
// Coerce, and a null object throws E_POINTER, so GetPresentations and Open in the classes below
// throw rather than return null.
ComPtr<IDispatch> TakeDispatch(Variant result) {
  Variant object = Coerce(std::move(result), VT_DISPATCH);
  IDispatch* dispatch = object.value().pdispVal;
  if (!dispatch) ThrowOnFailure(E_POINTER);
  // The Variant releases its own reference when it goes out of scope, so the ComPtr needs one of
  // its own.
  dispatch->AddRef();
  return ComPtr<IDispatch>(dispatch);
}

void PutInt(IDispatch* dispatch, DISPID member, int value) {
  // Filled with push_back, since an initializer list would have to copy the move-only Variant.
  std::vector<Variant> arguments;
  arguments.push_back(IntArgument(value));
  Invoke(dispatch, member, DISPATCH_PROPERTYPUT, std::move(arguments));
}

// Forwards each call to one document's IDispatch. Close does not drop the reference; that happens
// when the object is destroyed.
class ComDocument : public PresentationDocument {
 public:
  explicit ComDocument(ComPtr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}

  void SaveAs(const std::string& path, SaveAsFormat format, int embedFonts) override {
    std::vector<Variant> arguments;
    arguments.push_back(StringArgument(path));
    arguments.push_back(IntArgument(format));
    arguments.push_back(IntArgument(embedFonts));
    Invoke(dispatch_.get(), kDispidSaveAs, DISPATCH_METHOD, std::move(arguments));
  }
  int GetCreateVideoStatus() override { return GetInt(dispatch_.get(), kDispidCreateVideoStatus); }
  void Close() override { Invoke(dispatch_.get(), kDispidClose, DISPATCH_METHOD); }

 private:
  ComPtr<IDispatch> dispatch_;
};

// Open hands out a ComDocument that holds its own interface reference and no link back to this
// object.
class ComDocuments : public PresentationDocuments {
 public:
  explicit ComDocuments(ComPtr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}

  std::unique_ptr<PresentationDocument> Open(const std::string& path, int readOnly, int untitled,
                                             int withWindow) override {
    std::vector<Variant> arguments;
    arguments.push_back(StringArgument(path));
    arguments.push_back(IntArgument(readOnly));
    arguments.push_back(IntArgument(untitled));
    arguments.push_back(IntArgument(withWindow));
    return std::make_unique<ComDocument>(
        TakeDispatch(Invoke(dispatch_.get(), kDispidOpen, DISPATCH_METHOD, std::move(arguments))));
  }

 private:
  ComPtr<IDispatch> dispatch_;
};

// Keeps two interfaces of the one application object. Quit asks the server to end but leaves both
// references held, so the caller still has to destroy this object afterwards.
class ComApplication : public PresentationApplication {
 public:
  ComApplication(ComPtr<IUnknown> unknown, ComPtr<IDispatch> dispatch)
      : unknown_(std::move(unknown)), dispatch_(std::move(dispatch)) {}

  std::string GetBuild() override { return GetString(dispatch_.get(), kDispidBuild); }
  std::string GetVersion() override { return GetString(dispatch_.get(), kDispidVersion); }
  std::string GetOperatingSystem() override { return GetString(dispatch_.get(), kDispidOperatingSystem); }
  void PutVisible(int value) override { PutInt(dispatch_.get(), kDispidVisible, value); }
  void PutDisplayAlerts(int value) override { PutInt(dispatch_.get(), kDispidDisplayAlerts, value); }
  void PutWindowState(int value) override { PutInt(dispatch_.get(), kDispidWindowState, value); }
  std::unique_ptr<PresentationDocuments> GetPresentations() override {
    return std::make_unique<ComDocuments>(
        TakeDispatch(Invoke(dispatch_.get(), kDispidPresentations, DISPATCH_PROPERTYGET)));
  }
  void Quit() override { Invoke(dispatch_.get(), kDispidQuit, DISPATCH_METHOD); }

 private:
  // Declared in the order of creation, so that they are released in the reverse order.
  ComPtr<IUnknown> unknown_;
  ComPtr<IDispatch> dispatch_;
};

}  // namespace

// Goes from ProgID to class, instance, running object and dispatch interface, and returns null at
// the first failure. COM must already be initialised on this thread, and progId must not be null,
// since it is made into a std::string.
std::unique_ptr<PresentationApplication> CreateSystemPresentationApplication(const char* progId) {
  std::wstring wideProgId;
  try {
    wideProgId = WideFromAnsi(progId);
  } catch (const COleError&) {
    return nullptr;
  }
  CLSID classId;
  if (FAILED(CLSIDFromProgID(wideProgId.c_str(), &classId))) return nullptr;
  ComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(classId, nullptr, CLSCTX_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(unknown.Receive()))) ||
      !unknown.get())
    return nullptr;
  // OleRun puts the object in its running state before it is asked for the interface that carries
  // the calls.
  if (FAILED(OleRun(unknown.get()))) return nullptr;
  ComPtr<IDispatch> dispatch;
  // On failure `unknown` goes out of scope and releases the instance created above.
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Receive()))) ||
      !dispatch.get())
    return nullptr;
  return std::make_unique<ComApplication>(std::move(unknown), std::move(dispatch));
}


// For 0x80070005 without a text of its own, the facility is FACILITY_WIN32 and the second lookup
// uses code 5.
std::string SystemErrorText(long hresult) {
  std::string text = Win32ErrorText(static_cast<DWORD>(hresult));
  // Some message tables know a Win32 error only by its plain code, not as an HRESULT.
  if (text.empty() && HRESULT_FACILITY(hresult) == FACILITY_WIN32)
    text = Win32ErrorText(HRESULT_CODE(hresult));
  return text;
}
