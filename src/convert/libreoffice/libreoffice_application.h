// The presentation application on Linux: LibreOffice, driven through our helper program.
#pragma once

#include <memory>

#include "convert/automation.h"
#include "convert/libreoffice/office_connection.h"
#include "util/office_protocol.h"

// The application object over the run's shared LibreOffice; null when LibreOffice cannot be used
// (the helper or LibreOffice is missing or broken). Linux only.
std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication();

// The same over a given connection, with the call limits to use. Null when the connection cannot
// reach a working LibreOffice; `failure` (may be null) then says why.
std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication(OfficeConnection& connection,
                                                                      const office::CallLimits& limits,
                                                                      std::string operatingSystem,
                                                                      std::string* failure = nullptr);
