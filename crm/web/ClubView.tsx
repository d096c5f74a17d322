// The loyalty club sub-view of the Parties tab, top to bottom: the add-party form, the
// customer tools (duplicates, auto profile, visit route), the club card, and the stamp
// card and coupons that serve the same customers.
import { AddPersonForm } from '../../accounting/web/AddPersonForm';
import { AutoProfileCard } from './AutoProfileCard';
import { ClubCard } from './ClubCard';
import { CouponCard } from './CouponCard';
import { DuplicatesCard } from './DuplicatesCard';
import { StampCard } from './StampCard';
import { VisitRouteCard } from './VisitRouteCard';

export function ClubView({ revision }: { revision: number }) {
  return (
    <div class="club-view" data-view="club">
      <AddPersonForm done={() => undefined} />
      <DuplicatesCard revision={revision} />
      <AutoProfileCard revision={revision} />
      <VisitRouteCard revision={revision} />
      <ClubCard revision={revision} />
      <StampCard revision={revision} />
      <CouponCard revision={revision} />
    </div>
  );
}
