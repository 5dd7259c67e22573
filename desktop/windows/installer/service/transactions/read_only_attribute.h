// The installer's files must stay replaceable and removable by the next
// update, so the operations clear the read-only attribute of what they
// place, and of what they move or copy from.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_READ_ONLY_ATTRIBUTE_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_READ_ONLY_ATTRIBUTE_H_

#include "base/files/file_path.h"

namespace installer {

// True when |path| is not read-only afterwards; a file without the attribute
// is left untouched.
bool ClearReadOnlyAttribute(const base::FilePath& path);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_READ_ONLY_ATTRIBUTE_H_
