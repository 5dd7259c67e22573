// A cursor over an XML document held by the system's MSXML 3.0 document
// object: it stands on one node and moves between element nodes only,
// passing over text and comments. Used on one thread, which must have COM
// initialised.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_DOM_CURSOR_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_DOM_CURSOR_H_

#include <windows.h>

#include <msxml2.h>

#include <string>
#include <string_view>

#include "base/win/com_ptr.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

enum class XmlMove {
  kMoved = 0,
  // There is no such element; the cursor stays where it was.
  kNoSuchElement = 1,
  // The document object failed; the cursor stays where it was.
  kFailed = 2,
};

class XmlDomCursor {
 public:
  XmlDomCursor();
  XmlDomCursor(const XmlDomCursor&) = delete;
  XmlDomCursor& operator=(const XmlDomCursor&) = delete;
  ~XmlDomCursor();

  // Parses |text| without fetching anything it refers to, and stands on the
  // document node. |error| gets the reason of a failure; it names no path,
  // since the cursor never sees the file the text came from.
  bool Load(std::wstring_view text, InstallerError* error);

  XmlMove MoveToFirstChildElement();
  XmlMove MoveToFollowingSiblingElement();
  // kNoSuchElement when the parent is the document itself.
  XmlMove MoveToParent();

  bool GetName(std::wstring* name) const;
  // The text content of the current node and everything below it.
  bool GetText(std::wstring* text) const;
  // False when the current node is not an element or lacks the attribute.
  bool GetAttribute(const wchar_t* name, std::wstring* value) const;

 private:
  // From |node| on (|node| itself included), the first element node among
  // it and its following siblings.
  XmlMove MoveToElementFrom(base::win::ComPtr<IXMLDOMNode> node);

  base::win::ComPtr<IXMLDOMDocument> document_;
  base::win::ComPtr<IXMLDOMNode> current_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_DOM_CURSOR_H_
