/*
 * Refuses video jobs: StartVideoExport throws a HelperError that names the output path.
 */
#include "video_export.h"

#include "helper_error.h"

std::unique_ptr<VideoExport> StartVideoExport(const VideoExportJob& job) {
  throw HelperError("Cannot save \"" + job.outputPath +
                    "\": the video export (WMV) is not available on Linux yet.");
}
