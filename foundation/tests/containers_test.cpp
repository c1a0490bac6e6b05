/*
 * Tests the TList and TMap containers, partly through their public members. Both use End() as a
 * position in a ring: stepping past either end of a map arrives there, and inserting after it puts
 * an element at the front of a list. Small cases fix the return values and the list's index cache.
 * The last test runs random operations on a TMap and a std::map side by side and compares
 * contents, order and the red-black rules.
 */
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/tlist.h"
#include "foundation/tmap.h"
#include "testutil.h"

namespace {
// Counts how many list nodes a FindIndex walked by watching pointer hops.
std::vector<TListIter> Nodes(TList<int>& l) {
  std::vector<TListIter> v;
  // Collects the nodes in list order, so nodes[i] is the address that FindIndex(i) has to return.
  for (TListIter it = l.GetFirst(); it != l.End(); it = it->pNext) v.push_back(it);
  return v;
}
}  // namespace

TEST(TList, FindIndexUsesCacheAndEnd) {
  TList<int> l;
  for (int i = 0; i < 6; ++i) l.AddTail(i * 10);
  auto nodes = Nodes(l);
  EXPECT_EQ(l.FindIndex(5), nodes[5]);
  EXPECT_EQ(l.m_nCacheIndex, -1);  // the last node does not touch the cache
  EXPECT_EQ(l.FindIndex(6), l.End());
  EXPECT_EQ(l.FindIndex(-1), l.End());
  EXPECT_EQ(l.FindIndex(2), nodes[2]);
  EXPECT_EQ(l.m_nCacheIndex, 2);
  EXPECT_EQ(l.FindIndex(3), nodes[3]);
  EXPECT_EQ(l.FindIndex(1), nodes[1]);
  EXPECT_EQ(l.m_pCacheNode, nodes[1]);
  // The two passes ask for neighbouring indexes, first upwards and then downwards, so lookups move
  // away from the cached node in both directions.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TList<int>::GetAt(l.FindIndex(i)), i * 10);
  for (int i = 4; i >= 0; --i) EXPECT_EQ(TList<int>::GetAt(l.FindIndex(i)), i * 10);
}

TEST(TList, InsertRemoveAndReset) {
  TStringList l;
  AppendStringToList(l, u"b");
  AppendStringToList(l, nullptr);
  l.InsertAfter(l.End(), TStringW(u"a"));  // after the head: at the front
  ASSERT_EQ(l.GetCount(), 3);
  EXPECT_WEQ(u"a", TStringList::GetAt(l.FindIndex(0)).c_str());
  EXPECT_TRUE(TStringList::GetAt(l.FindIndex(2)).IsEmpty());
  // Caches the node that is removed next, so the lookups after it also test that the cache gives
  // up the dead node.
  l.FindIndex(1);
  TListIter prev = l.RemoveAt(l.FindIndex(1));
  EXPECT_EQ(prev, l.FindIndex(0));
  EXPECT_EQ(l.RemoveAt(l.End()), l.End());
  EXPECT_EQ(l.GetCount(), 2);
  std::u16string joined;
  for (const TStringW& s : l) joined += s.c_str() + std::u16string(u";");
  EXPECT_EQ(U8(joined.c_str()), "a;;");
  l.RemoveAll();
  l.RemoveAll();
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetFirst(), l.End());
  EXPECT_EQ(l.FindIndex(0), l.End());
}

TEST(TList, OwnedPointersAreDeleted) {
  static int alive = 0;
  struct Obj {
    Obj() { ++alive; }
    virtual ~Obj() { --alive; }
  };
  {
    // With this element policy the list owns the pointers: RemoveAt deletes one object and the
    // destructor the other.
    TList<Obj*, TListDeleteElement<Obj*>> l;
    l.AddTail(new Obj);
    l.AddTail(new Obj);
    l.RemoveAt(l.GetFirst());
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TMap, StringSetAndNoCaseOrders) {
  TStringSet set;
  for (const char16_t* s : {u"a", u"B", u"c", u"A"}) set.Insert(TStringW(s));
  std::string order;
  for (TMapIter it : set) order += U8(TStringSet::Key(it).c_str());
  EXPECT_EQ(order, "ABac");  // code-unit order

  TMap<TStringNoCaseW, TStringNoCaseW> m;
  EXPECT_NE(m.Insert(TStringNoCaseW(u"b"), TStringNoCaseW(u"1")), m.End());
  EXPECT_NE(m.Insert(TStringNoCaseW(u"a"), TStringNoCaseW(u"2")), m.End());
  EXPECT_EQ(m.Insert(TStringNoCaseW(u"A"), TStringNoCaseW(u"3")), m.End());  // exists: not replaced
  TMapIter b = m.Find(TStringNoCaseW(u"B"));
  ASSERT_NE(b, m.End());
  EXPECT_WEQ(u"1", m.Value(b).c_str());
  EXPECT_WEQ(u"a", m.Key(m.GetFirst()).c_str());
  // Still 2: the refused insert of A left the old node's value alone.
  EXPECT_WEQ(u"2", m.Value(m.Find(TStringNoCaseW(u"A"))).c_str());

  // Inserting an existing key without a value gives its node.
  TMapIter first = set.Find(TStringW(u"c"));
  // Starts as true so that the false below must come from Insert.
  bool added = true;
  EXPECT_EQ(set.Insert(TStringW(u"c"), gAltEmpty, &added), first);
  EXPECT_FALSE(added);
  EXPECT_EQ(set.Find(TStringW(u"zz")), set.End());
}

TEST(TMap, StepsWrapThroughTheEnd) {
  TMap<int64_t, int> m;
  EXPECT_EQ(m.GetFirst(), m.End());
  m.RemoveAll();
  for (int64_t k : {5, 1, 9}) m.Insert(k, static_cast<int>(k * 2));
  TMapIter it = m.End();
  EXPECT_EQ(m.Key(it.Next()), 1);
  it = m.End();
  EXPECT_EQ(m.Key(it.Prev()), 9);
  EXPECT_EQ(it.Next(), m.End());
  it = m.GetFirst();
  EXPECT_EQ(it.Prev(), m.End());
}

namespace {
// Red-black rules: red nodes have black children, equal black heights, and
// every child's parent link points back. Returns the black height or -1.
int CheckTree(const TMapNodeBase* n, const TMapNodeBase* nil) {
  // The end node counts as one black level, so an empty tree gives 1 and a valid tree is above 0.
  if (!n->bIsNode) return 1;
  for (const TMapNodeBase* c : {n->pLeft, n->pRight}) {
    if (c->bIsNode && c->pParent != n) return -1;
    if (n->nColor == 1 && c->bIsNode && c->nColor == 1) return -1;
    if (!c->bIsNode && c != nil) return -1;
  }
  int l = CheckTree(n->pLeft, nil), r = CheckTree(n->pRight, nil);
  if (l < 0 || l != r) return -1;
  // Only black nodes (colour 0) add a level: a black root with two red leaves gets 1 from each
  // side and returns 2.
  return l + (n->nColor == 0);
}
}  // namespace

TEST(TMap, AgreesWithStdMapOnRandomOperations) {
  // The fixed seed repeats the same sequence on each run, and 500 keys over 20000 steps make
  // duplicate inserts and successful removals common.
  std::mt19937 rng(12345);
  TMap<int64_t, int> m;
  std::map<int64_t, int> ref;
  for (int step = 0; step < 20000; ++step) {
    int64_t key = rng() % 500;
    int op = rng() % 10;
    if (op < 5) {
      int v = static_cast<int>(rng());
      TMapIter r = m.Insert(key, v);
      bool had = ref.count(key) != 0;
      EXPECT_EQ(r == m.End(), had);
      // Insert keeps the value of an existing key, so the reference must not be overwritten
      // either.
      if (!had) ref[key] = v;
    } else if (op < 8) {
      EXPECT_EQ(m.Remove(key), ref.erase(key) == 1);
    } else if (op == 8) {
      TMapIter f = m.Find(key);
      auto rf = ref.find(key);
      ASSERT_EQ(f == m.End(), rf == ref.end());
      if (rf != ref.end()) {
        EXPECT_EQ(m.Value(f), rf->second);
      }
    } else {
      // Clearing needs op 9 on a multiple of 997, so the tree can grow between clears.
      if (step % 997 == 0) {
        m.RemoveAll();
        ref.clear();
      }
    }
    if (step % 250 == 0) {
      ASSERT_EQ(m.GetCount(), static_cast<int>(ref.size()));
      // The map object itself serves as the end node that missing children must point to.
      ASSERT_GT(CheckTree(m.m_pRoot, &m), 0);
      ASSERT_EQ(m.m_pRoot->nColor, 0);
      auto ri = ref.begin();
      for (TMapIter it : m) {
        ASSERT_NE(ri, ref.end());
        ASSERT_EQ(m.Key(it), ri->first);
        ++ri;
      }
      ASSERT_EQ(ri, ref.end());
      auto rr = ref.rbegin();
      for (TMapIter it = m.GetLast(); it != m.End(); it.Prev(), ++rr) ASSERT_EQ(m.Key(it), rr->first);
    }
  }
  // Erase by position while walking returns the successor.
  for (TMapIter it = m.GetFirst(); it != m.End();) it = m.RemoveAt(it);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.GetFirst(), m.End());
}
