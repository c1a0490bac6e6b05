// TMap: the sorted red-black tree map whose map object is its own sentinel
// node. An insert never replaces an existing key. With ALT_EMPTY_STRUCT as
// the value type it is the string set.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/tlist.h"
#include "foundation/tstring.h"

// Links shared by the real nodes and the map object. In the map object pLeft is the smallest node
// and pRight the largest. A missing child and the root's parent point to the map object, so walks
// test bIsNode instead of null.
struct TMapNodeBase {
  TMapNodeBase* pLeft;
  TMapNodeBase* pRight;
  TMapNodeBase* pParent;
  int32_t nColor;  // 1 red, 0 black
  uint8_t bIsNode;  // 0 marks the sentinel
};

template <class K, class V>
struct TMapNode : TMapNodeBase {
  // Decides the node's place in the tree; changing it while the node is linked would break the
  // order that Find relies on.
  K key;
  V value;
};

// A map position with in-place stepping; the sentinel is the end.
class TMapIter {
 public:
  TMapIter(TMapNodeBase* node = nullptr) : m_p(node) {}
  // Goes to the leftmost node of the right subtree, or climbs until it comes up from a left child.
  // From the last node the climb ends at the sentinel, and a further step wraps to the first node.
  TMapIter& Next() {
    if (!m_p->bIsNode) {
      m_p = m_p->pLeft;
      return *this;
    }
    if (m_p->pRight->bIsNode) {
      m_p = m_p->pRight;
      while (m_p->pLeft->bIsNode) m_p = m_p->pLeft;
      return *this;
    }
    TMapNodeBase* parent = m_p->pParent;
    while (parent->bIsNode && m_p == parent->pRight) {
      m_p = parent;
      parent = parent->pParent;
    }
    m_p = parent;
    return *this;
  }
  // Mirror of Next: one step back from the end gives the last node, and from the first node the
  // end.
  TMapIter& Prev() {
    if (!m_p->bIsNode) {
      m_p = m_p->pRight;
      return *this;
    }
    if (m_p->pLeft->bIsNode) {
      m_p = m_p->pLeft;
      while (m_p->pRight->bIsNode) m_p = m_p->pRight;
      return *this;
    }
    TMapNodeBase* parent = m_p->pParent;
    while (parent->bIsNode && m_p == parent->pLeft) {
      m_p = parent;
      parent = parent->pParent;
    }
    m_p = parent;
    return *this;
  }
  TMapNodeBase* Node() const { return m_p; }
  bool operator==(const TMapIter& o) const { return m_p == o.m_p; }
  bool operator!=(const TMapIter& o) const { return m_p != o.m_p; }

 private:
  TMapNodeBase* m_p;
};

// Key order: strings by their instantiation's compare, others by <.
template <class K>
struct TMapKeyOrder {
  // Must be a strict order, since two keys count as equal when neither is less than the other.
  static bool Less(const K& a, const K& b) { return a < b; }
};
template <class T, int bNoCase, int nGrow>
struct TMapKeyOrder<TString<T, bNoCase, nGrow>> {
  // A string without a buffer sorts as the empty text. In a no-case instantiation "ABC" and "abc"
  // are one key.
  static bool Less(const TString<T, bNoCase, nGrow>& a, const TString<T, bNoCase, nGrow>& b) {
    return a.Compare(b.m_pBuffer) < 0;
  }
};

// Owns its nodes, whose outer links hold the address of this object. The map therefore cannot be
// relocated byte by byte; copying inserts new nodes instead.
template <class K, class V>
class TMap : public TMapNodeBase {
 public:
  typedef TMapNode<K, V> Node;

  TMap() { Init(); }
  TMap(const TMap& other) {
    Init();
    for (TMapIter it = other.GetFirst(); it != other.End(); it.Next()) Insert(Key(it), Value(it));
  }
  TMap& operator=(const TMap& other) {
    if (this != &other) {
      // Clearing comes first, so without the self test an assignment to itself would lose the
      // content.
      RemoveAll();
      for (TMapIter it = other.GetFirst(); it != other.End(); it.Next()) Insert(Key(it), Value(it));
    }
    return *this;
  }
  ~TMap() { RemoveAll(); }

  void Init() {
    pLeft = pRight = pParent = this;
    nColor = 0;
    bIsNode = 0;
    m_pRoot = this;
    // Keeps a non-const pointer to this object, which lets const methods return the sentinel as a
    // position.
    m_pHead = this;
    m_nCount = 0;
  }

  int GetCount() const { return m_nCount; }
  TMapIter GetFirst() const { return TMapIter(pLeft); }
  TMapIter GetLast() const { return TMapIter(pRight); }
  TMapIter End() const { return TMapIter(m_pHead); }
  // Only for real nodes: the sentinel has no key or value behind its links.
  static const K& Key(TMapIter it) { return static_cast<Node*>(it.Node())->key; }
  static V& Value(TMapIter it) { return static_cast<Node*>(it.Node())->value; }

  // Adds a node unless an equal key exists. Returns the new node; for an
  // existing key that node when no value was given (gAltEmpty), else the end.
  // pbAdded, when given, tells whether a node was added.
  TMapIter Insert(const K& key, const V& value, bool* pbAdded = nullptr) {
    return InsertImpl(key, &value, IsNoValue(&value), pbAdded);
  }
  template <class U = V, class = std::enable_if_t<!std::is_same<U, ALT_EMPTY_STRUCT>::value>>
  TMapIter Insert(const K& key, const ALT_EMPTY_STRUCT& = gAltEmpty, bool* pbAdded = nullptr) {
    return InsertImpl(key, nullptr, true, pbAdded);
  }
  template <class U = V, class = std::enable_if_t<std::is_same<U, ALT_EMPTY_STRUCT>::value>>
  TMapIter Insert(const K& key) {
    return InsertImpl(key, nullptr, true, nullptr);
  }

  // The node with an equal key, or the end.
  TMapIter Find(const K& key) const {
    // Remembers the lowest node that is not less than the key, then checks that it is equal. With
    // 10, 20 and 30 stored, 15 ends with found at 20, and since 15 < 20 the end is returned.
    TMapNodeBase* found = m_pHead;
    TMapNodeBase* n = m_pRoot;
    while (n->bIsNode) {
      if (!Less(static_cast<Node*>(n)->key, key)) {
        found = n;
        n = n->pLeft;
      } else {
        n = n->pRight;
      }
    }
    if (found != m_pHead && Less(key, static_cast<Node*>(found)->key)) return End();
    return TMapIter(found);
  }

  // Removes the node at a position; returns its successor.
  TMapIter RemoveAt(TMapIter it) {
    TMapNodeBase* z = it.Node();
    if (!z || !z->bIsNode) return End();
    // The successor is found while the node is still linked. It stays valid because Unlink relinks
    // nodes and never moves a key from one to another.
    TMapIter next = it;
    next.Next();
    Unlink(z);
    delete static_cast<Node*>(z);
    --m_nCount;
    return next;
  }
  bool Remove(const K& key) {
    TMapIter it = Find(key);
    if (it == End()) return false;
    RemoveAt(it);
    return true;
  }

  void RemoveAll() {
    if (!m_nCount) return;
    FreeSubtree(m_pRoot);
    Init();
  }

  // Range-for over the nodes (TMapIter positions).
  class iterator {
   public:
    explicit iterator(TMapIter it) : m_it(it) {}
    TMapIter operator*() const { return m_it; }
    iterator& operator++() {
      // Reads the current node, so a loop body must not remove it; a removing loop should continue
      // from the position RemoveAt returns.
      m_it.Next();
      return *this;
    }
    bool operator!=(const iterator& o) const { return m_it != o.m_it; }

   private:
    TMapIter m_it;
  };
  iterator begin() const { return iterator(GetFirst()); }
  iterator end() const { return iterator(End()); }

  // Points to the sentinel when the map is empty, so a descent needs no special case.
  TMapNodeBase* m_pRoot;
  TMapNodeBase* m_pHead;
  int m_nCount;

 private:
  TMapNodeBase* Nil() { return this; }
  static bool Less(const K& a, const K& b) { return TMapKeyOrder<K>::Less(a, b); }
  // Compares addresses, not content: only the gAltEmpty object itself means no value. Any other
  // empty object counts as a given value, and a duplicate key then returns the end.
  static bool IsNoValue(const void* p) { return p == static_cast<const void*>(&gAltEmpty); }

  TMapIter InsertImpl(const K& key, const V* value, bool noValue, bool* pbAdded) {
    // Cleared first, so a duplicate key and a failed allocation both report false.
    if (pbAdded) *pbAdded = false;
    TMapNodeBase* parent = Nil();
    TMapNodeBase* n = m_pRoot;
    bool left = true;
    while (n->bIsNode) {
      parent = n;
      // An equal key goes right, which makes the existing node the predecessor of the insert
      // position. With 10, 20 and 30 under root 20, inserting 20 stops left of 30, and the
      // predecessor is 20.
      left = Less(key, static_cast<Node*>(n)->key);
      n = left ? n->pLeft : n->pRight;
    }
    // A key that goes left of the smallest node has no predecessor and cannot be a duplicate.
    if (parent->bIsNode && !(left && parent == pLeft)) {
      TMapIter pred(parent);
      if (left) pred.Prev();
      if (!Less(static_cast<Node*>(pred.Node())->key, key)) return noValue ? pred : End();
    }
    // The node starts red, which leaves the number of black nodes on its path unchanged; only a
    // red parent then needs repair.
    Node* z = value ? new (std::nothrow) Node{{Nil(), Nil(), parent, 1, 1}, key, *value}
                    : new (std::nothrow) Node{{Nil(), Nil(), parent, 1, 1}, key, V()};
    if (!z) return End();
    ++m_nCount;
    if (!parent->bIsNode) {
      m_pRoot = z;
      pLeft = pRight = z;
    } else if (left) {
      parent->pLeft = z;
      if (parent == pLeft) pLeft = z;
    } else {
      parent->pRight = z;
      if (parent == pRight) pRight = z;
    }
    FixInsert(z);
    if (pbAdded) *pbAdded = true;
    return TMapIter(z);
  }

  void RotateLeft(TMapNodeBase* x) {
    TMapNodeBase* y = x->pRight;
    x->pRight = y->pLeft;
    // The sentinel stands for every missing child, so its parent link must not be set here.
    if (y->pLeft->bIsNode) y->pLeft->pParent = x;
    y->pParent = x->pParent;
    // The root must be tested first: its parent is the sentinel, whose pLeft and pRight mean
    // smallest and largest, not children.
    if (x == m_pRoot) m_pRoot = y;
    else if (x == x->pParent->pLeft) x->pParent->pLeft = y;
    else x->pParent->pRight = y;
    y->pLeft = x;
    x->pParent = y;
  }
  void RotateRight(TMapNodeBase* x) {
    TMapNodeBase* y = x->pLeft;
    x->pLeft = y->pRight;
    if (y->pRight->bIsNode) y->pRight->pParent = x;
    y->pParent = x->pParent;
    if (x == m_pRoot) m_pRoot = y;
    else if (x == x->pParent->pRight) x->pParent->pRight = y;
    else x->pParent->pLeft = y;
    y->pRight = x;
    x->pParent = y;
  }

  void FixInsert(TMapNodeBase* z) {
    // Repairs a red node under a red parent. A red uncle is recolored and the problem moves up two
    // levels; otherwise one or two rotations end it. Inserting 1, 2, 3 makes 2 black and 1 red,
    // then rotates 2 to the root.
    while (z != m_pRoot && z->pParent->nColor == 1) {
      TMapNodeBase* p = z->pParent;
      // A real node, because a red parent is never the root.
      TMapNodeBase* g = p->pParent;
      if (p == g->pLeft) {
        TMapNodeBase* u = g->pRight;
        if (u->bIsNode && u->nColor == 1) {
          p->nColor = u->nColor = 0;
          g->nColor = 1;
          z = g;
        } else {
          if (z == p->pRight) {
            // An inner grandchild is first rotated to the outside, so that the rotation around g
            // lifts the middle key.
            z = p;
            RotateLeft(z);
            p = z->pParent;
          }
          p->nColor = 0;
          g->nColor = 1;
          RotateRight(g);
        }
      } else {
        TMapNodeBase* u = g->pLeft;
        if (u->bIsNode && u->nColor == 1) {
          p->nColor = u->nColor = 0;
          g->nColor = 1;
          z = g;
        } else {
          if (z == p->pLeft) {
            z = p;
            RotateRight(z);
            p = z->pParent;
          }
          p->nColor = 0;
          g->nColor = 1;
          RotateLeft(g);
        }
      }
    }
    m_pRoot->nColor = 0;
  }

  static TMapNodeBase* Minimum(TMapNodeBase* n) {
    while (n->pLeft->bIsNode) n = n->pLeft;
    return n;
  }
  static TMapNodeBase* Maximum(TMapNodeBase* n) {
    while (n->pRight->bIsNode) n = n->pRight;
    return n;
  }

  // Puts v in u's place under u's parent (v may be the sentinel).
  void Transplant(TMapNodeBase* u, TMapNodeBase* v, TMapNodeBase*& vParent) {
    if (u == m_pRoot) m_pRoot = v;
    else if (u == u->pParent->pLeft) u->pParent->pLeft = v;
    else u->pParent->pRight = v;
    vParent = u->pParent;
    if (v->bIsNode) v->pParent = u->pParent;
  }

  // Red-black delete; the sentinel is never written as a child's parent, so
  // the fix-up carries the parent of the replacing position itself.
  void Unlink(TMapNodeBase* z) {
    TMapNodeBase* nil = Nil();
    // The ends are moved on before any relinking, while stepping from z still works.
    if (pLeft == z) {
      TMapIter n(z);
      pLeft = n.Next().Node() == nil ? nil : n.Node();
    }
    if (pRight == z) {
      TMapIter n(z);
      pRight = n.Prev().Node() == nil ? nil : n.Node();
    }
    TMapNodeBase* x;
    TMapNodeBase* xParent;
    int removedColor = z->nColor;
    if (!z->pLeft->bIsNode) {
      x = z->pRight;
      Transplant(z, x, xParent);
    } else if (!z->pRight->bIsNode) {
      x = z->pLeft;
      Transplant(z, x, xParent);
    } else {
      // With two children, the successor y takes z's place and color. The color lost from the tree
      // is therefore y's old one, and x fills the gap y leaves.
      TMapNodeBase* y = Minimum(z->pRight);
      removedColor = y->nColor;
      x = y->pRight;
      if (y->pParent == z) {
        xParent = y;
        if (x->bIsNode) x->pParent = y;
      } else {
        TMapNodeBase* dummy;
        Transplant(y, x, dummy);
        // Must be read before y is put in z's place, which changes y->pParent.
        xParent = y->pParent;
        y->pRight = z->pRight;
        y->pRight->pParent = y;
      }
      TMapNodeBase* dummy;
      Transplant(z, y, dummy);
      y->pLeft = z->pLeft;
      y->pLeft->pParent = y;
      y->nColor = z->nColor;
    }
    if (removedColor == 0) FixRemove(x, xParent);
    if (!m_pRoot->bIsNode) {
      m_pRoot = nil;
      pLeft = pRight = nil;
    }
  }

  void FixRemove(TMapNodeBase* x, TMapNodeBase* parent) {
    // Paths through x are one black node short. The loop moves the shortage up or rotates it away;
    // a red x ends it by turning black below. Colors are read only after bIsNode, because x may be
    // the sentinel.
    while (x != m_pRoot && (!x->bIsNode || x->nColor == 0)) {
      if (x == parent->pLeft) {
        TMapNodeBase* w = parent->pRight;
        // A red sibling is rotated above the parent first, so the cases below deal with a black
        // one.
        if (w->nColor == 1) {
          w->nColor = 0;
          parent->nColor = 1;
          RotateLeft(parent);
          w = parent->pRight;
        }
        if ((!w->pLeft->bIsNode || w->pLeft->nColor == 0) && (!w->pRight->bIsNode || w->pRight->nColor == 0)) {
          // Making the sibling red shortens its side too, so the whole subtree is now short and
          // the search goes on at the parent.
          w->nColor = 1;
          x = parent;
          parent = x->pParent;
        } else {
          if (!w->pRight->bIsNode || w->pRight->nColor == 0) {
            // The red child nearer to x is turned outward, since the final rotation needs a red
            // outer child to paint black.
            w->pLeft->nColor = 0;
            w->nColor = 1;
            RotateRight(w);
            w = parent->pRight;
          }
          w->nColor = parent->nColor;
          parent->nColor = 0;
          w->pRight->nColor = 0;
          RotateLeft(parent);
          // The black count is restored, and setting x to the root ends the loop.
          x = m_pRoot;
        }
      } else {
        TMapNodeBase* w = parent->pLeft;
        if (w->nColor == 1) {
          w->nColor = 0;
          parent->nColor = 1;
          RotateRight(parent);
          w = parent->pLeft;
        }
        if ((!w->pRight->bIsNode || w->pRight->nColor == 0) && (!w->pLeft->bIsNode || w->pLeft->nColor == 0)) {
          w->nColor = 1;
          x = parent;
          parent = x->pParent;
        } else {
          if (!w->pLeft->bIsNode || w->pLeft->nColor == 0) {
            w->pRight->nColor = 0;
            w->nColor = 1;
            RotateLeft(w);
            w = parent->pLeft;
          }
          w->nColor = parent->nColor;
          parent->nColor = 0;
          w->pLeft->nColor = 0;
          RotateRight(parent);
          x = m_pRoot;
        }
      }
    }
    if (x->bIsNode) x->nColor = 0;
  }

  void FreeSubtree(TMapNodeBase* n) {
    // Iterative post-order so deep trees cannot exhaust the stack.
    while (n->bIsNode) {
      if (n->pLeft->bIsNode) {
        n = n->pLeft;
      } else if (n->pRight->bIsNode) {
        n = n->pRight;
      } else {
        TMapNodeBase* parent = n->pParent;
        if (parent->bIsNode) {
          // Cuts the link to the freed leaf, so the parent is not led back to it and becomes a
          // leaf itself once both sides are gone.
          if (parent->pLeft == n) parent->pLeft = Nil();
          else parent->pRight = Nil();
        }
        delete static_cast<Node*>(n);
        n = parent;
      }
    }
  }
};

// The string set: file and folder names in code-unit order.
typedef TMap<TStringW, ALT_EMPTY_STRUCT> TStringSet;
