// A panel with an eyebrow over its heading.
export function DashboardSection({ eyebrow, heading, children }) {
  return (
    <section className="dashboard-section">
      <header className="dashboard-section__header">
        <span className="eyebrow">{eyebrow}</span>
        <h2 className="dashboard-section__heading">{heading}</h2>
      </header>
      {children}
    </section>
  );
}
