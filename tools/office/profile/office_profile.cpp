/*
 * Takes one version string out of registry XML and builds the settings XML that carries a version.
 * Parser events drive a small state machine: a matching prop opens the way for its value, whose
 * text is gathered and kept when the value ends. The result is checked only after the whole text
 * has been read.
 */
#include "profile/office_profile.h"

#include "formats/xml_reader.h"

namespace {

// The registry's own attributes are in this namespace; its elements below the root are in none.
const char kRegistryNamespace[] = "http://openoffice.org/2001/registry";

// Checks characters, not structure: "7.4" passes, "7.4beta" does not.
bool IsVersion(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// The first value given to a prop named ooSetupVersion: the schema declares the prop with an empty
// value or none, the data further on gives it.
class SetupVersionReading {
 public:
  void Start(const office::XmlElement& element) {
    if (element.name.Is("", "prop")) {
      const std::string* name = element.Attribute(kRegistryNamespace, "name");
      // Set afresh at each prop, so one with another name or none turns the match off.
      inProp_ = name && *name == "ooSetupVersion";
    } else if (inProp_ && element.name.Is("", "value")) {
      inValue_ = true;
      value_.clear();
    }
  }
  void Text(const std::string& text) {
    // Appends, because a parser may deliver one value's text in several pieces.
    if (inValue_) value_ += text;
  }
  void End(const office::XmlName& name) {
    if (inValue_ && name.Is("", "value")) {
      inValue_ = false;
      // An empty value leaves the place open: "", "7.4", "7.5" in turn give "7.4".
      if (found_.empty()) found_ = value_;
    } else if (name.Is("", "prop")) {
      inProp_ = false;
    }
  }
  const std::string& Found() const { return found_; }

 private:
  bool inProp_ = false, inValue_ = false;
  std::string value_, found_;
};

}  // namespace

std::string SetupVersionFromRegistry(const std::string& mainXcd) {
  SetupVersionReading reading;
  office::XmlEvents events;
  events.start = [&reading](const office::XmlElement& element) { reading.Start(element); };
  events.text = [&reading](const std::string& text) { reading.Text(text); };
  events.end = [&reading](const office::XmlName& name) { reading.End(name); };
  office::ReadXml(mainXcd, events);
  // Nothing is trimmed, so " 7.4" gives "".
  return IsVersion(reading.Found()) ? reading.Found() : std::string();
}

// `version` goes in unescaped, so it must hold no XML markup; digits and dots meet that.
std::string ProfileSettingsText(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
         "oor:op=\"fuse\">"
         "<value>" +
         version +
         "</value></prop></item>\n"
         "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"FirstStartWizardCompleted\" "
         "oor:op=\"fuse\"><value>true</value></prop></item>\n"
         "</oor:items>\n";
}
