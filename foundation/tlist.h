// TList: the doubly linked ring list whose list object is its own head node,
// with a cached position that turns loops over indices into linear walks.
#pragma once

#include <new>
#include <type_traits>

#include "foundation/tstring.h"

// The empty value type; gAltEmpty is the shared object that says "no value".
struct ALT_EMPTY_STRUCT {};
extern const ALT_EMPTY_STRUCT gAltEmpty;

struct TListNodeBase {
  TListNodeBase* pPrev;
  TListNodeBase* pNext;
};
// A list position; the list's head (the list itself) is the end.
typedef TListNodeBase* TListIter;

template <class T>
struct TListNode : TListNodeBase {
  T data;
};

// What RemoveAll does with an element beyond destroying it.
template <class T>
struct TListKeepElement {
  static void Release(T&) {}
};
// For lists of owned pointers (pictures): deleted through their destructor.
template <class T>
struct TListDeleteElement {
  static void Release(T& p) {
    delete p;
    p = nullptr;
  }
};

template <class T, class Release = TListKeepElement<T>>
class TList : public TListNodeBase {
 public:
  typedef TListNode<T> Node;

  TList() { InitEmpty(); }
  TList(const TList& other) {
    InitEmpty();
    for (TListIter it = other.GetFirst(); it != other.End(); it = it->pNext) AddTail(GetAt(it));
  }
  TList& operator=(const TList& other) {
    if (this != &other) {
      RemoveAll();
      for (TListIter it = other.GetFirst(); it != other.End(); it = it->pNext) AddTail(GetAt(it));
    }
    return *this;
  }
  ~TList() { RemoveAll(); }

  void InitEmpty() {
    pPrev = pNext = this;
    m_pHead = this;
    m_nCount = 0;
    m_nCacheIndex = -1;
    m_pCacheNode = nullptr;
  }
  void Reset() { InitEmpty(); }

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  TListIter GetFirst() const { return pNext; }
  TListIter GetLast() const { return pPrev; }
  TListIter End() const { return m_pHead; }
  static T& GetAt(TListIter it) { return static_cast<Node*>(it)->data; }

  // The node at a 0-based index, or the end at or past the count.
  TListIter FindIndex(int i) {
    if (i < 0 || i >= m_nCount) return End();
    if (i == m_nCount - 1) return pPrev;
    TListIter node;
    int dist = m_pCacheNode ? (i > m_nCacheIndex ? i - m_nCacheIndex : m_nCacheIndex - i) : i;
    if (m_pCacheNode && dist < i) {
      node = m_pCacheNode;
      if (i < m_nCacheIndex) {
        for (int k = m_nCacheIndex; k > i; --k) node = node->pPrev;
      } else {
        for (int k = m_nCacheIndex; k < i; ++k) node = node->pNext;
      }
    } else {
      node = pNext;
      for (int k = 0; k < i; ++k) node = node->pNext;
    }
    m_nCacheIndex = i;
    m_pCacheNode = node;
    return node;
  }

  // Appends a copy; the end when memory runs out.
  TListIter AddTail(const T& element) { return LinkAfter(pPrev, NewNode(element)); }
  template <class U = T, class = std::enable_if_t<!std::is_same<U, ALT_EMPTY_STRUCT>::value>>
  TListIter AddTail(const ALT_EMPTY_STRUCT& = gAltEmpty) {
    return LinkAfter(pPrev, NewNode(T()));
  }

  // Links a copy after the node (after the head: at the front).
  TListIter InsertAfter(TListIter node, const T& element) {
    TListIter n = LinkAfter(node, NewNode(element));
    m_pCacheNode = nullptr;
    m_nCacheIndex = -1;
    return n;
  }

  // Unlinks and frees the node; returns its predecessor. The head is kept.
  TListIter RemoveAt(TListIter node) {
    if (!node || node == m_pHead) return m_pHead;
    TListIter prev = node->pPrev;
    prev->pNext = node->pNext;
    node->pNext->pPrev = prev;
    Node* n = static_cast<Node*>(node);
    Release::Release(n->data);
    delete n;
    --m_nCount;
    m_pCacheNode = nullptr;
    m_nCacheIndex = -1;
    return prev;
  }

  void RemoveAll() {
    TListIter it = pNext;
    while (it != m_pHead) {
      TListIter next = it->pNext;
      Node* n = static_cast<Node*>(it);
      Release::Release(n->data);
      delete n;
      it = next;
    }
    InitEmpty();
  }

  // Range-for over the elements.
  class iterator {
   public:
    explicit iterator(TListIter it) : m_it(it) {}
    T& operator*() const { return GetAt(m_it); }
    iterator& operator++() {
      m_it = m_it->pNext;
      return *this;
    }
    bool operator!=(const iterator& o) const { return m_it != o.m_it; }

   private:
    TListIter m_it;
  };
  iterator begin() const { return iterator(pNext); }
  iterator end() const { return iterator(m_pHead); }

  TListIter m_pHead;
  int m_nCount;
  int m_nCacheIndex;
  TListIter m_pCacheNode;

 private:
  static Node* NewNode(const T& element) {
    Node* n = new (std::nothrow) Node{{nullptr, nullptr}, element};
    return n;
  }
  TListIter LinkAfter(TListIter at, Node* n) {
    if (!n) return m_pHead;
    n->pPrev = at;
    n->pNext = at->pNext;
    at->pNext->pPrev = n;
    at->pNext = n;
    ++m_nCount;
    return n;
  }
};

typedef TList<TStringW> TStringList;

// Appends a copy of a wide text (null gives an empty string).
TListIter AppendStringToList(TStringList& list, const WCHAR* text);
