#include "desktop/windows/installer/service/xml_dom_cursor.h"

#include <oleauto.h>

#include <string>
#include <utility>

#include "base/win/scoped_handle.h"

namespace installer {

namespace {

// The version 3.0 document class: present on every supported system and
// the one whose parsing the status files were written for.
constexpr CLSID kDomDocument30Class = {
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kXmlDomDocumentInterface = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kXmlDomNodeInterface = {
    0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kXmlDomElementInterface = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

using base::win::ScopedBstr;

std::wstring ToString(const ScopedBstr& text) {
  return text ? std::wstring(text.get(), ::SysStringLen(text.get())) : std::wstring();
}

// A reason that ends with the result of the document's call, in signed
// decimal. Always false.
bool SetComError(InstallerError* error, std::string_view what, HRESULT result) {
  return error->Set(kResultFailed, std::string(what) + " w/err " + std::to_string(result));
}

// A VARIANT_BOOL property setter of the document.
using DocumentFlagSetter = HRESULT (STDMETHODCALLTYPE IXMLDOMDocument::*)(VARIANT_BOOL);

}  // namespace

XmlDomCursor::XmlDomCursor() = default;
XmlDomCursor::~XmlDomCursor() = default;

bool XmlDomCursor::Load(std::wstring_view text, InstallerError* error) {
  current_.Reset();
  document_.Reset();
  HRESULT result = ::CoCreateInstance(kDomDocument30Class, nullptr, CLSCTX_INPROC_SERVER,
                                      kXmlDomDocumentInterface,
                                      reinterpret_cast<void**>(document_.GetAddressOf()));
  if (FAILED(result)) return SetComError(error, "Cannot create the XML document object", result);
  // A status file is parsed as it stands: nothing is fetched or validated
  // against anything it names, and loading finishes before loadXML returns.
  constexpr DocumentFlagSetter kSwitchedOff[] = {
      &IXMLDOMDocument::put_async,
      &IXMLDOMDocument::put_validateOnParse,
      &IXMLDOMDocument::put_resolveExternals,
  };
  for (DocumentFlagSetter setter : kSwitchedOff) {
    result = (document_.Get()->*setter)(VARIANT_FALSE);
    if (FAILED(result)) return SetComError(error, "Cannot set the document's options", result);
  }

  ScopedBstr source(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  result = source ? document_->loadXML(source.get(), &loaded) : E_OUTOFMEMORY;
  // loadXML reports a document that did not parse as S_FALSE.
  if (FAILED(result) || loaded != VARIANT_TRUE)
    return SetComError(error, "Cannot load the document from string", result);
  result = document_->QueryInterface(kXmlDomNodeInterface,
                                     reinterpret_cast<void**>(current_.GetAddressOf()));
  if (FAILED(result)) return SetComError(error, "Cannot query current node", result);
  return true;
}

XmlMove XmlDomCursor::MoveToElementFrom(base::win::ComPtr<IXMLDOMNode> node) {
  while (node) {
    DOMNodeType type;
    if (FAILED(node->get_nodeType(&type))) return XmlMove::kFailed;
    if (type == NODE_ELEMENT) {
      current_ = std::move(node);
      return XmlMove::kMoved;
    }
    base::win::ComPtr<IXMLDOMNode> next;
    // S_FALSE with no node at the end of the siblings.
    if (FAILED(node->get_nextSibling(next.GetAddressOf()))) return XmlMove::kFailed;
    node = std::move(next);
  }
  return XmlMove::kNoSuchElement;
}

XmlMove XmlDomCursor::MoveToFirstChildElement() {
  if (!current_) return XmlMove::kFailed;
  base::win::ComPtr<IXMLDOMNode> child;
  if (FAILED(current_->get_firstChild(child.GetAddressOf()))) return XmlMove::kFailed;
  return MoveToElementFrom(std::move(child));
}

XmlMove XmlDomCursor::MoveToFollowingSiblingElement() {
  if (!current_) return XmlMove::kFailed;
  base::win::ComPtr<IXMLDOMNode> sibling;
  if (FAILED(current_->get_nextSibling(sibling.GetAddressOf()))) return XmlMove::kFailed;
  return MoveToElementFrom(std::move(sibling));
}

XmlMove XmlDomCursor::MoveToParent() {
  if (!current_) return XmlMove::kFailed;
  base::win::ComPtr<IXMLDOMNode> parent;
  if (FAILED(current_->get_parentNode(parent.GetAddressOf()))) return XmlMove::kFailed;
  if (!parent) return XmlMove::kNoSuchElement;
  DOMNodeType type;
  if (FAILED(parent->get_nodeType(&type))) return XmlMove::kFailed;
  if (type != NODE_ELEMENT) return XmlMove::kNoSuchElement;
  current_ = std::move(parent);
  return XmlMove::kMoved;
}

bool XmlDomCursor::GetName(std::wstring* name) const {
  ScopedBstr text;
  if (!current_ || FAILED(current_->get_nodeName(text.Receive()))) return false;
  *name = ToString(text);
  return true;
}

bool XmlDomCursor::GetText(std::wstring* text) const {
  ScopedBstr content;
  if (!current_ || FAILED(current_->get_text(content.Receive()))) return false;
  *text = ToString(content);
  return true;
}

bool XmlDomCursor::GetAttribute(const wchar_t* name, std::wstring* value) const {
  if (!current_) return false;
  base::win::ComPtr<IXMLDOMElement> element;
  if (FAILED(current_->QueryInterface(kXmlDomElementInterface,
                                      reinterpret_cast<void**>(element.GetAddressOf())))) {
    return false;
  }
  ScopedBstr attribute_name(::SysAllocString(name));
  VARIANT attribute;
  ::VariantInit(&attribute);
  // A missing attribute comes back as S_FALSE with a VT_NULL value.
  if (!attribute_name || element->getAttribute(attribute_name.get(), &attribute) != S_OK)
    return false;
  if (attribute.vt != VT_BSTR) {
    ::VariantClear(&attribute);
    return false;
  }
  ScopedBstr text(attribute.bstrVal);
  *value = ToString(text);
  return true;
}

}  // namespace installer
