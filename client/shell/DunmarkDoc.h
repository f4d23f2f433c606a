// The empty document the single-document template needs: nothing is loaded or saved.
#pragma once

#include "platform/Afx.h"

class CDunmarkDoc : public CDocument {
public:
    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
    void Serialize(void* archive) {}
};
