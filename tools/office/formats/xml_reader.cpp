#include "formats/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace office {

namespace {

// Names and text are handed on as UTF-8 bytes, as expat gives them unless it was built for wide
// characters.
static_assert(std::is_same<XML_Char, char>::value, "expat must be built for UTF-8");

// Expat reports a namespaced name as "<uri><separator><local>". A line feed cannot stay in a name, and
// expat refuses a namespace URI that holds it, so the split is never ambiguous.
constexpr XML_Char kNamespaceSeparator = '\n';

using ParserHandle = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

void SplitName(const XML_Char* expatName, XmlName* name) {
  const std::string_view whole(expatName);
  const std::size_t separator = whole.find(kNamespaceSeparator);
  name->uri.assign(separator == std::string_view::npos ? std::string_view() : whole.substr(0, separator));
  name->local.assign(separator == std::string_view::npos ? whole : whole.substr(separator + 1));
}

struct DocumentReading {
  const XmlEvents* events;
  XmlElement element;  // reused, so that a long document does not allocate per element
  XmlName name;
  std::string text;
  XML_Parser parser = nullptr;
  int depth = 0;
  bool stopAtRootEnd = false;
  bool rootEnded = false;
};

// Expat's memory, counted against a budget: every block carries its size and its budget in front.
struct MemoryBudget {
  std::size_t used = 0;
  std::size_t limit = 0;
};
// The budget of the parser at work in this thread: expat's allocation calls carry no context.
thread_local MemoryBudget* t_budget = nullptr;

// Makes `budget` the one at work for as long as it lives (readers may nest, a handler starting one).
class BudgetAtWork {
 public:
  explicit BudgetAtWork(MemoryBudget* budget) : previous_(t_budget) { t_budget = budget; }
  ~BudgetAtWork() { t_budget = previous_; }
  BudgetAtWork(const BudgetAtWork&) = delete;
  BudgetAtWork& operator=(const BudgetAtWork&) = delete;

 private:
  MemoryBudget* previous_;
};
struct alignas(std::max_align_t) BlockHeader {
  MemoryBudget* budget;
  std::size_t size;
};

void* BudgetMalloc(std::size_t size) {
  MemoryBudget* budget = t_budget;
  if (!budget || size > budget->limit - budget->used) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  *header = {budget, size};
  budget->used += size;
  return header + 1;
}

void BudgetFree(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  header->budget->used -= header->size;
  std::free(header);
}

void* BudgetRealloc(void* block, std::size_t size) {
  if (!block) return BudgetMalloc(size);
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  MemoryBudget* budget = header->budget;
  const std::size_t old = header->size;
  if (size > old && size - old > budget->limit - budget->used) return nullptr;
  auto* grown = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!grown) return nullptr;
  grown->size = size;
  budget->used = budget->used - old + size;
  return grown + 1;
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* reading = static_cast<DocumentReading*>(data);
  ++reading->depth;
  if (!reading->events->start) return;
  XmlElement& element = reading->element;
  SplitName(name, &element.name);
  std::size_t count = 0;
  for (; attributes[2 * count]; ++count) {
    if (count == element.attributes.size()) element.attributes.emplace_back();
    SplitName(attributes[2 * count], &element.attributes[count].first);
    element.attributes[count].second = attributes[2 * count + 1];
  }
  element.attributes.resize(count);
  reading->events->start(element);
}

void OnEnd(void* data, const XML_Char* name) {
  auto* reading = static_cast<DocumentReading*>(data);
  if (reading->events->end) {
    SplitName(name, &reading->name);
    reading->events->end(reading->name);
  }
  if (--reading->depth == 0 && reading->stopAtRootEnd) {
    reading->rootEnded = true;
    XML_StopParser(reading->parser, XML_FALSE);
  }
}

void OnText(void* data, const XML_Char* text, int length) {
  auto* reading = static_cast<DocumentReading*>(data);
  reading->text.assign(text, static_cast<std::size_t>(length));
  reading->events->text(reading->text);
}

// XML_Parse takes an int length, so a document goes in pieces. At a megabyte each, ordinary documents
// (LibreOffice's registry, a flat deck with pictures) cross the joins too, not only giant ones.
bool Parse(XML_Parser parser, const std::string& xml) {
  constexpr std::size_t kPiece = std::size_t(1) << 20;
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(kPiece, xml.size() - at);
    const bool last = at + size == xml.size();
    if (XML_Parse(parser, xml.data() + at, static_cast<int>(size), last) != XML_STATUS_OK) return false;
    at += size;
  } while (at < xml.size());
  return true;
}

struct PrologReading {
  XML_Parser parser;
  XmlProlog* prolog;
  bool marked = false;  // bodyStart is known
  bool root = false;
};

// The first markup after the declaration starts the body: what the parser skipped before it (byte
// order mark, declaration, white space) is the prolog's alone.
void MarkBody(PrologReading* reading) {
  if (reading->marked) return;
  reading->prolog->bodyStart = static_cast<std::size_t>(XML_GetCurrentByteIndex(reading->parser));
  reading->marked = true;
}

void OnDeclaration(void* data, const XML_Char* /*version*/, const XML_Char* encoding, int /*standalone*/) {
  static_cast<PrologReading*>(data)->prolog->encoding = encoding ? encoding : "";
}

void OnComment(void* data, const XML_Char*) { MarkBody(static_cast<PrologReading*>(data)); }

void OnProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
  MarkBody(static_cast<PrologReading*>(data));
}

void OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* reading = static_cast<PrologReading*>(data);
  MarkBody(reading);
  reading->prolog->documentType = true;
}

void OnRoot(void* data, const XML_Char*, const XML_Char**) {
  auto* reading = static_cast<PrologReading*>(data);
  MarkBody(reading);
  reading->root = true;
  XML_StopParser(reading->parser, XML_FALSE);  // the body is not the prolog's business
}

}  // namespace

const std::string* XmlElement::Attribute(std::string_view namespaceUri, std::string_view localName) const {
  for (const auto& attribute : attributes) {
    if (attribute.first.Is(namespaceUri, localName)) return &attribute.second;
  }
  return nullptr;
}

struct XmlStreamReader::State {
  MemoryBudget budget;
  DocumentReading reading;
  ParserHandle parser{nullptr, &XML_ParserFree};
  bool failed = false;
};

XmlStreamReader::XmlStreamReader(const XmlEvents& events, bool stopAtRootEnd, std::size_t memoryLimit)
    : state_(new State) {
  state_->budget.limit = memoryLimit;
  static const XML_Memory_Handling_Suite kSuite = {BudgetMalloc, BudgetRealloc, BudgetFree};
  {
    BudgetAtWork atWork(&state_->budget);
    state_->parser.reset(XML_ParserCreate_MM(nullptr, &kSuite, &kNamespaceSeparator));
  }
  if (!state_->parser) {
    state_->failed = true;
    return;
  }
  DocumentReading& reading = state_->reading;
  reading.events = &events;
  reading.parser = state_->parser.get();
  reading.stopAtRootEnd = stopAtRootEnd;
  XML_SetUserData(reading.parser, &reading);
  // The start and end handlers also count the depth, for the end of the root element.
  XML_SetElementHandler(reading.parser, OnStart, OnEnd);
  if (events.text) XML_SetCharacterDataHandler(reading.parser, OnText);
}

XmlStreamReader::~XmlStreamReader() = default;

bool XmlStreamReader::Feed(const char* data, std::size_t size) {
  State& state = *state_;
  if (state.failed || state.reading.rootEnded) return false;
  BudgetAtWork atWork(&state.budget);
  // XML_Parse takes an int length: a large piece goes in parts.
  constexpr std::size_t kPart = std::size_t(1) << 20;
  for (std::size_t at = 0; at < size && !state.reading.rootEnded; at += kPart) {
    const std::size_t part = std::min(kPart, size - at);
    if (XML_Parse(state.parser.get(), data + at, static_cast<int>(part), XML_FALSE) != XML_STATUS_OK &&
        !state.reading.rootEnded) {
      state.failed = true;
      return false;
    }
  }
  return !state.reading.rootEnded;
}

bool XmlStreamReader::Finish() {
  State& state = *state_;
  if (state.failed) return false;
  if (state.reading.rootEnded) return true;
  BudgetAtWork atWork(&state.budget);
  return XML_Parse(state.parser.get(), "", 0, XML_TRUE) == XML_STATUS_OK;
}

bool ReadXml(const std::string& xml, const XmlEvents& events) {
  XmlStreamReader reader(events, false);
  reader.Feed(xml.data(), xml.size());
  return reader.Finish();
}

bool ReadXmlProlog(const std::string& xml, XmlProlog* prolog) {
  ParserHandle parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return false;
  *prolog = XmlProlog();
  PrologReading reading{parser.get(), prolog};
  XML_SetUserData(parser.get(), &reading);
  XML_SetXmlDeclHandler(parser.get(), OnDeclaration);
  XML_SetCommentHandler(parser.get(), OnComment);
  XML_SetProcessingInstructionHandler(parser.get(), OnProcessingInstruction);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDocumentType);
  XML_SetStartElementHandler(parser.get(), OnRoot);
  Parse(parser.get(), xml);  // stopped at the root when there is one
  return reading.root;
}

}  // namespace office
