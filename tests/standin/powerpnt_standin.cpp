// A stand-in presentation application for tests: an out-of-process COM server, built as POWERPNT.EXE and
// registered as "PowerPoint.Application" in the test Wine prefix. It answers the automation calls that
// the converter makes, by DISPID, and nothing else. It is strict about every call: a wrong invoke kind
// gives DISP_E_MEMBERNOTFOUND, a wrong argument count DISP_E_BADPARAMCOUNT, a wrong argument type
// DISP_E_TYPEMISMATCH (argument position in puArgErr), named arguments other than the one of a
// property put DISP_E_NONAMEDARGS, so that a fault of the client shows in tests.
//
// Calls are named as the converter's interface names them: GetBuild, GetVersion, GetOperatingSystem,
// PutVisible, PutDisplayAlerts, PutWindowState, GetPresentations, Quit (application); Open
// (presentations); SaveAs, GetCreateVideoStatus, Close (presentation).
//
// Scripted through environment variables, which it takes from the client that starts it:
//   SLIDAREX_STANDIN_BUILD, SLIDAREX_STANDIN_VERSION, SLIDAREX_STANDIN_OS
//       the three texts (defaults "16.0.4266.1001", "16.0", "Windows (64-bit) NT 10.00").
//   SLIDAREX_STANDIN_LOG=<file>
//       appends one line per accepted call, as "PutVisible(1)", "Open(<path>,1,1,0)",
//       "SaveAs(<path>,37,0)", "GetCreateVideoStatus", ..., one line "~Application", "~Presentations" or
//       "~Presentation" when an object is released for good, and "Exit" when the server ends normally.
//   SLIDAREX_STANDIN_STATUSES=<n>,<n>,...
//       the values of successive GetCreateVideoStatus calls; the last one repeats (default 3, done).
//   SLIDAREX_STANDIN_SAVE=none
//       SaveAs writes nothing. Otherwise SaveAs writes a small text file at the path, for every
//       format (37 included): "Slidarex stand-in output\nformat: <n>\nsource: <input path>\n".
//   SLIDAREX_STANDIN_EXCEPTION=<Call>=<description>
//       that call fails as a server exception (DISP_E_EXCEPTION, scode E_FAIL) with that description.
//       Open also fails this way, naming the file, when the input file does not exist.
//   SLIDAREX_STANDIN_HRESULT=<Call>=<hresult>
//       that call returns that HRESULT (for example 0x80070005) without exception information.
//   SLIDAREX_STANDIN_DELAY=<Call>=<milliseconds>
//       that call waits that long before it answers; the pseudo call Start delays the server's start.
//   SLIDAREX_STANDIN_EXIT=<Call>[=<n>]
//       the server ends abruptly (exit code 3, nothing released) when that call arrives the n-th time
//       (default the first).
// A scripted call is recorded in the log before it fails, waits or exits.
//
// Life: the class object serves one client only and is withdrawn as soon as the application object
// exists, so a later activation starts a fresh server with the environment of that time, and an abrupt
// end leaves no registration behind. The server ends when its last object is released (after Quit in
// a normal run), or after 60 seconds when no client ever came.
#include <ole2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// {DE81A0CF-E7C1-433A-A731-FD5C87D0D693}, also written by register-standin.sh.
const CLSID kStandInClassId = {0xde81a0cf, 0xe7c1, 0x433a, {0xa7, 0x31, 0xfd, 0x5c, 0x87, 0xd0, 0xd6, 0x93}};
constexpr UINT kWithdrawClassMessage = WM_APP + 1;
constexpr DWORD kNoClientMilliseconds = 60000;

DWORD g_mainThread = 0;
LONG g_liveObjects = 0;
LONG g_serverLocks = 0;
bool g_served = false;

std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

void Log(const std::string& line) {
  std::string path = Env("SLIDAREX_STANDIN_LOG");
  if (path.empty()) return;
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// "<Call>=<value>" in the variable, for this call: the value (true), else false.
bool ScriptFor(const char* variable, const std::string& call, std::string* value) {
  std::string entry = Env(variable);
  std::size_t equals = entry.find('=');
  std::string name = entry.substr(0, equals);
  if (name.empty() || name != call) return false;
  *value = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
  return true;
}

void QuitWhenUnused() {
  if (g_served && g_liveObjects == 0 && g_serverLocks == 0) PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
}

BSTR NewBstr(const std::string& text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result && length > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, length);
  return result;
}

std::string FromBstr(BSTR text) {
  if (!text) return std::string();
  int count = static_cast<int>(SysStringLen(text));
  int length = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, text, count, &result[0], length, nullptr, nullptr);
  return result;
}

enum class Kind { kGet, kPut, kMethod };

struct Member {
  DISPID id;
  const char* name;
  Kind kind;
  std::vector<VARTYPE> arguments;
};

// One call that passed the checks: its arguments in the order of the call.
struct Call {
  const Member* member;
  std::vector<const VARIANT*> arguments;
  std::string Text(int i) const { return FromBstr(arguments[i]->bstrVal); }
  long Int(int i) const { return arguments[i]->lVal; }
};

HRESULT CheckKind(const Member& member, WORD flags, const DISPPARAMS* parameters) {
  const bool put = member.kind == Kind::kPut;
  if (put) {
    if (flags != DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTOPTIONAL;
    return S_OK;
  }
  WORD wanted = member.kind == Kind::kGet ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
  if (!(flags & wanted) || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
    return DISP_E_MEMBERNOTFOUND;
  if (parameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  return S_OK;
}

// Checks the call against its member; on success fills `call` with the arguments in call order.
HRESULT CheckCall(const Member& member, WORD flags, const DISPPARAMS* parameters, UINT* argumentError,
                  Call* call) {
  if (!parameters) return E_INVALIDARG;
  HRESULT hr = CheckKind(member, flags, parameters);
  if (FAILED(hr)) return hr;
  if (parameters->cArgs != member.arguments.size()) return DISP_E_BADPARAMCOUNT;
  call->member = &member;
  for (UINT i = 0; i < parameters->cArgs; ++i) {
    UINT position = parameters->cArgs - 1 - i;  // rgvarg holds the arguments last first
    const VARIANT& argument = parameters->rgvarg[position];
    if (argument.vt != member.arguments[i]) {
      if (argumentError) *argumentError = position;
      return DISP_E_TYPEMISMATCH;
    }
    call->arguments.push_back(&argument);
  }
  return S_OK;
}

std::string Describe(const Call& call) {
  std::string text = call.member->name;
  if (call.arguments.empty()) return text;
  text += "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i) text += ",";
    text += call.arguments[i]->vt == VT_BSTR ? call.Text(static_cast<int>(i))
                                             : std::to_string(call.Int(static_cast<int>(i)));
  }
  return text + ")";
}

HRESULT RaiseException(EXCEPINFO* info, const std::string& description) {
  if (info) {
    *info = EXCEPINFO();
    info->scode = E_FAIL;
    info->bstrSource = NewBstr("Slidarex stand-in");
    info->bstrDescription = NewBstr(description);
  }
  return DISP_E_EXCEPTION;
}

int OccurrenceOf(const std::string& name) {
  static std::vector<std::string> seen;
  seen.push_back(name);
  int count = 0;
  for (const std::string& n : seen) count += n == name;
  return count;
}

// Applies the script to a call that passed the checks. S_OK: go on and answer it.
HRESULT ApplyScript(const Call& call, EXCEPINFO* info) {
  std::string name = call.member->name, value;
  Log(Describe(call));
  int occurrence = OccurrenceOf(name);
  if (ScriptFor("SLIDAREX_STANDIN_DELAY", name, &value)) Sleep(std::strtoul(value.c_str(), nullptr, 10));
  if (ScriptFor("SLIDAREX_STANDIN_EXIT", name, &value) &&
      (value.empty() ? 1 : std::atoi(value.c_str())) == occurrence)
    ExitProcess(3);
  if (ScriptFor("SLIDAREX_STANDIN_HRESULT", name, &value))
    return static_cast<HRESULT>(std::strtoul(value.c_str(), nullptr, 0));
  if (ScriptFor("SLIDAREX_STANDIN_EXCEPTION", name, &value)) return RaiseException(info, value);
  return S_OK;
}

void SetString(VARIANT* result, const std::string& text) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = NewBstr(text);
}

void SetInt(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}

// IUnknown and IDispatch for the three objects; each answers its own table of members.
class DispatchObject : public IDispatch {
 public:
  explicit DispatchObject(const char* name) : name_(name) { InterlockedIncrement(&g_liveObjects); }
  virtual ~DispatchObject() {
    Log(std::string("~") + name_);
    InterlockedDecrement(&g_liveObjects);
    QuitWhenUnused();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* info, UINT* argumentError) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const Member* member = Find(id);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    Call call;
    HRESULT hr = CheckCall(*member, flags, parameters, argumentError, &call);
    if (FAILED(hr)) return hr;
    if (result) VariantInit(result);
    hr = ApplyScript(call, info);
    if (hr != S_OK) return hr;
    return Answer(call, result, info);
  }

 protected:
  virtual const std::vector<Member>& Members() const = 0;
  virtual HRESULT Answer(const Call& call, VARIANT* result, EXCEPINFO* info) = 0;

 private:
  const Member* Find(DISPID id) const {
    for (const Member& member : Members()) {
      if (member.id == id) return &member;
    }
    return nullptr;
  }

  const char* name_;
  LONG references_ = 1;
};

void SetObject(VARIANT* result, IDispatch* object) {
  if (!result) {
    object->Release();
    return;
  }
  result->vt = VT_DISPATCH;
  result->pdispVal = object;  // the reference made with the object passes to the caller
}

class Presentation : public DispatchObject {
 public:
  explicit Presentation(std::string source) : DispatchObject("Presentation"), source_(std::move(source)) {}

 protected:
  const std::vector<Member>& Members() const override {
    static const std::vector<Member> members = {
        {2036, "SaveAs", Kind::kMethod, {VT_BSTR, VT_I4, VT_I4}},
        {2122, "GetCreateVideoStatus", Kind::kGet, {}},
        {2039, "Close", Kind::kMethod, {}},
    };
    return members;
  }

  HRESULT Answer(const Call& call, VARIANT* result, EXCEPINFO* info) override {
    switch (call.member->id) {
      case 2036:
        return SaveAs(call.Text(0), call.Int(1), info);
      case 2122:
        SetInt(result, NextStatus());
        return S_OK;
      default:
        return S_OK;
    }
  }

 private:
  HRESULT SaveAs(const std::string& path, long format, EXCEPINFO* info) {
    if (Env("SLIDAREX_STANDIN_SAVE") == "none") return S_OK;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return RaiseException(info, "Stand-in: cannot write " + path + ".");
    std::fprintf(file, "Slidarex stand-in output\nformat: %ld\nsource: %s\n", format, source_.c_str());
    std::fclose(file);
    return S_OK;
  }

  long NextStatus() {
    std::string list = Env("SLIDAREX_STANDIN_STATUSES", "3");
    std::vector<long> statuses;
    for (const char* p = list.c_str(); *p;) {
      char* end = nullptr;
      statuses.push_back(std::strtol(p, &end, 10));
      p = *end == ',' ? end + 1 : end + std::strlen(end);
    }
    if (statuses.empty()) return 3;
    std::size_t index = taken_ < statuses.size() ? taken_++ : statuses.size() - 1;
    return statuses[index];
  }

  std::string source_;
  std::size_t taken_ = 0;
};

class Presentations : public DispatchObject {
 public:
  Presentations() : DispatchObject("Presentations") {}

 protected:
  const std::vector<Member>& Members() const override {
    static const std::vector<Member> members = {
        {2004, "Open", Kind::kMethod, {VT_BSTR, VT_I4, VT_I4, VT_I4}}};
    return members;
  }

  HRESULT Answer(const Call& call, VARIANT* result, EXCEPINFO* info) override {
    std::string path = call.Text(0);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      return RaiseException(info, "Stand-in: cannot open " + path + ".");
    SetObject(result, new Presentation(path));
    return S_OK;
  }
};

class Application : public DispatchObject {
 public:
  Application() : DispatchObject("Application") {}

 protected:
  const std::vector<Member>& Members() const override {
    static const std::vector<Member> members = {
        {2013, "GetBuild", Kind::kGet, {}},
        {2014, "GetVersion", Kind::kGet, {}},
        {2015, "GetOperatingSystem", Kind::kGet, {}},
        {2030, "PutVisible", Kind::kPut, {VT_I4}},
        {2049, "PutDisplayAlerts", Kind::kPut, {VT_I4}},
        {2029, "PutWindowState", Kind::kPut, {VT_I4}},
        {2001, "GetPresentations", Kind::kGet, {}},
        {2021, "Quit", Kind::kMethod, {}},
    };
    return members;
  }

  HRESULT Answer(const Call& call, VARIANT* result, EXCEPINFO*) override {
    switch (call.member->id) {
      case 2013:
        SetString(result, Env("SLIDAREX_STANDIN_BUILD", "16.0.4266.1001"));
        break;
      case 2014:
        SetString(result, Env("SLIDAREX_STANDIN_VERSION", "16.0"));
        break;
      case 2015:
        SetString(result, Env("SLIDAREX_STANDIN_OS", "Windows (64-bit) NT 10.00"));
        break;
      case 2001:
        SetObject(result, new Presentations());
        break;
      default:
        break;
    }
    return S_OK;
  }
};

class ClassFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the server; references are not counted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (g_served) return CO_E_SERVER_STOPPING;
    Application* application = new Application();
    HRESULT hr = application->QueryInterface(riid, object);
    application->Release();
    g_served = true;
    PostThreadMessageA(g_mainThread, kWithdrawClassMessage, 0, 0);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&g_serverLocks);
    else if (InterlockedDecrement(&g_serverLocks) == 0)
      QuitWhenUnused();
    return S_OK;
  }
};

void Delay(const char* call) {
  std::string value;
  if (ScriptFor("SLIDAREX_STANDIN_DELAY", call, &value)) Sleep(std::strtoul(value.c_str(), nullptr, 10));
}

}  // namespace

int main() {
  g_mainThread = GetCurrentThreadId();
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's message queue
  Delay("Start");
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  static ClassFactory factory;
  DWORD cookie = 0;
  if (FAILED(
          CoRegisterClassObject(kStandInClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie))) {
    CoUninitialize();
    return 2;
  }
  UINT_PTR timer = SetTimer(nullptr, 0, kNoClientMilliseconds, nullptr);
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == kWithdrawClassMessage && cookie) {
      CoRevokeClassObject(std::exchange(cookie, 0));
    } else if (message.message == WM_TIMER && message.wParam == timer && !g_served) {
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  KillTimer(nullptr, timer);
  if (cookie) CoRevokeClassObject(cookie);
  CoUninitialize();
  Log("Exit");
  return 0;
}
